// Rooms, matchmaking, master hand-over and leave notifications over real sockets.
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

// The helpers send a request and wait for its reply before returning. Since each player has its
// own socket, that wait is what orders one player's request after another's, and the tests rely on
// it for who creates a room and who joins it.
class RealtimeRoomsTest : public ServerFixture {
 protected:
  /// join-random-or-create with {"m": key}, as the game's random table does.
  json::object JoinRandom(WsClient& c, const std::string& key, int expectedMax = 2) {
    // With expectedMax 2 the first caller of a key gets a new room, the second fills it, and a
    // third with the same key gets another one.
    c.Send(json::object{{"op", "joinRandomOrCreate"},
                        {"expected", {{"m", key}}},
                        {"expectedMaxPlayers", expectedMax},
                        {"matchMode", "FillRoom"}});
    auto joined = c.ReceiveOp("joinedRoom", kWaitMs);
    // EXPECT is used because gtest's fatal assertions need a void function. With no reply the
    // caller gets an empty object, and reading "room" from it throws, which gtest also reports as
    // a failure.
    EXPECT_TRUE(joined) << "no joinedRoom";
    return joined ? *joined : json::object{};
  }
  static std::string RoomName(const json::object& joined) {
    return std::string(joined.at("room").at("name").as_string());
  }
  static int Actor(const json::object& joined) { return joined.at("actor").to_number<int>(); }

  /// A private room as the game creates it: eight digits, four seats, "pc" lobby-visible.
  void CreatePrivate(WsClient& c, const std::string& name) {
    c.Send(json::object{{"op", "createRoom"},
                        {"name", name},
                        {"options", {{"maxPlayers", 4}, {"props", {{"pc", 100}}}, {"lobbyProps", json::array{"pc"}}}}});
    // A fatal assertion here ends this helper but not the test that called it. Waiting for both
    // replies means the creator is already a member, with the first actor number, before another
    // player asks for the room.
    ASSERT_TRUE(c.Got("createdRoom", kWaitMs));
    ASSERT_TRUE(c.Got("joinedRoom", kWaitMs));
  }
};

TEST_F(RealtimeRoomsTest, SameMatchKeyMeetsAndOtherKeyDoesNot) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  // The three joins run one after another: a opens the room, b finds it with one of two seats
  // free, and c, with another key, gets a room of its own.
  json::object ja = JoinRandom(*ca, "ClassicTwoPlayer100");
  json::object jb = JoinRandom(*cb, "ClassicTwoPlayer100");
  json::object jc = JoinRandom(*cc, "MasterTwoPlayer100");
  EXPECT_EQ(RoomName(ja), RoomName(jb));
  EXPECT_NE(RoomName(ja), RoomName(jc));
  // The second arrival sees both players with their account ids as nicknames.
  const json::array& players = jb.at("room").at("players").as_array();
  // This one is fatal because the next lines index both elements.
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].at("nickname").as_string(), a.id);
  EXPECT_EQ(players[1].at("nickname").as_string(), b.id);
  auto entered = ca->ReceiveOp("playerEntered", kWaitMs);
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->at("player").at("userId").as_string(), b.id);
  // a's reply was sent while it was alone in the room, so this shows that a room's creator starts
  // as its master.
  EXPECT_EQ(ja.at("room").at("master").to_number<int>(), Actor(ja));
}

TEST_F(RealtimeRoomsTest, FullOrClosedRoomIsNotJoined) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest(), d = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c), cd = InLobby(d);
  json::object ja = JoinRandom(*ca, "QuickTwoPlayer50");
  JoinRandom(*cb, "QuickTwoPlayer50");
  // Full: random matchmaking makes a new room, join by name is refused.
  json::object jc = JoinRandom(*cc, "QuickTwoPlayer50");
  // a and b hold both seats, so c's request opens a second room, which has one free seat for the
  // closed-room part below.
  EXPECT_NE(RoomName(jc), RoomName(ja));
  cd->Send(json::object{{"op", "joinRoom"}, {"name", RoomName(ja)}});
  EXPECT_EQ(ErrorOf(cd->ReceiveOp("error", kWaitMs)), ErrorCode::RoomFull);
  // Closed: c closes its room; neither random search nor join by name gets in.
  cc->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  // The reply shows that the close has taken effect. Without this wait d's join, sent over another
  // socket, could reach the server first and be admitted.
  auto flags = cc->ReceiveOp("roomFlags", kWaitMs);
  ASSERT_TRUE(flags);
  EXPECT_FALSE(flags->at("isOpen").as_bool());
  cd->Send(json::object{{"op", "joinRoom"}, {"name", RoomName(jc)}});
  EXPECT_EQ(ErrorOf(cd->ReceiveOp("error", kWaitMs)), ErrorCode::RoomClosed);
  // Neither existing room can take d: the first has 2 of 2 players, and the second has 1 of 2 but
  // is closed. The player count of 1 below shows that d opened a new one. The same connection is
  // used after two refusals, so a refused join leaves it usable.
  json::object jd = JoinRandom(*cd, "QuickTwoPlayer50");
  EXPECT_NE(RoomName(jd), RoomName(jc));
  EXPECT_EQ(jd.at("room").at("players").as_array().size(), 1u);
}

TEST_F(RealtimeRoomsTest, JoinByNameCreateTakenNameAndPrivateRoomsStayOutOfRandomSearch) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  CreatePrivate(*ca, "04711234");
  // The refusal must leave b outside any room, because b goes on to join by name on the same
  // connection.
  cb->Send(json::object{{"op", "createRoom"}, {"name", "04711234"}, {"options", {{"maxPlayers", 4}}}});
  EXPECT_EQ(ErrorOf(cb->ReceiveOp("error", kWaitMs)), ErrorCode::RoomNameTaken);
  // Joining by name does not create a missing room, unlike the random join.
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "99999999"}});
  EXPECT_EQ(ErrorOf(cb->ReceiveOp("error", kWaitMs)), ErrorCode::RoomNotFound);
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "04711234"}});
  auto joined = cb->ReceiveOp("joinedRoom", kWaitMs);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->at("room").at("props").at("pc").to_number<int>(), 100);
  // A random search for the stake's property only sees lobby properties that match exactly.
  cc->Send(json::object{{"op", "joinRandomOrCreate"}, {"expected", {{"m", "ClassicFourPlayer100"}}}});
  auto other = cc->ReceiveOp("joinedRoom", kWaitMs);
  ASSERT_TRUE(other);
  // The private room is still open with two of its four seats taken, so lack of space is not what
  // keeps c out: the room has a "pc" property but no "m" to match.
  EXPECT_NE(RoomName(*other), "04711234");
}

TEST_F(RealtimeRoomsTest, MasterHandsOverWhenTheMasterLeaves) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  CreatePrivate(*ca, "11112222");
  // b's join is confirmed before c's is sent, so b has the lower actor number. The check for the
  // new master at the end depends on this order.
  for (auto* cl : {cb.get(), cc.get()}) {
    cl->Send(json::object{{"op", "joinRoom"}, {"name", "11112222"}});
    ASSERT_TRUE(cl->Got("joinedRoom", kWaitMs));
  }
  // Destroying the client closes the socket without a leaveRoom. Both others must then see a final
  // leave, with isInactive false, as no match has fixed the seats of this room.
  ca.reset();  // the master's connection drops
  for (auto* cl : {cb.get(), cc.get()}) {
    auto left = cl->ReceiveOp("playerLeft", kWaitMs);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->at("nickname").as_string(), a.id);
    EXPECT_FALSE(left->at("isInactive").as_bool());
    auto master = cl->ReceiveOp("masterChanged", kWaitMs);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->at("nickname").as_string(), b.id);  // the lowest remaining actor
  }
}

TEST_F(RealtimeRoomsTest, EventsReachEveryOtherPlayerInOrderAndNeverTheSender) {
  Player p[3] = {NewGuest(), NewGuest(), NewGuest()};
  std::unique_ptr<WsClient> c[3];
  int actors[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = InLobby(p[i]);
    // A maximum of four lets all three players meet in one room under the same key.
    json::object j = JoinRandom(*c[i], "ClassicFourPlayer500", 4);
    actors[i] = Actor(j);
  }
  // Drops what the joins left queued before the counting starts.
  for (auto& cl : c) cl->ClearInbox();
  // The three content types, interleaved, from two senders.
  const int kCount = 60;
  for (int i = 0; i < kCount; ++i) {
    // Code and content type follow i % 3 while the sender follows i % 2, so each sender uses all
    // three types: sender 0 sends i = 0, 2, 4 as none, text and int.
    json::object e{{"op", "raise"}, {"code", 50 + (i % 3)}};
    if (i % 3 == 0) e["ct"] = "none";
    if (i % 3 == 1) {
      e["ct"] = "int";
      e["v"] = -i;
    }
    if (i % 3 == 2) {
      e["ct"] = "text";
      e["v"] = std::to_string(i) + ";2";
    }
    c[i % 2]->Send(e);
  }
  // Receiver 2 gets all 60 in each sender's order; 0 and 1 get only the other's 30.
  int next[2] = {0, 1};
  for (int n = 0; n < kCount; ++n) {
    auto ev = c[2]->ReceiveOp("event", kWaitMs);
    ASSERT_TRUE(ev) << "event " << n << " missing";
    int sender = ev->at("sender").to_number<int>();
    int who = sender == actors[0] ? 0 : sender == actors[1] ? 1 : -1;
    // Fatal because who is used as an index just below.
    ASSERT_NE(who, -1);
    int i = next[who];
    next[who] += 2;
    EXPECT_EQ(ev->at("code").to_number<int>(), 50 + (i % 3));
    if (i % 3 == 0) {
      EXPECT_EQ(ev->at("ct").as_string(), "none");
    } else if (i % 3 == 1) {
      EXPECT_EQ(ev->at("v").to_number<int>(), -i);
    } else {
      EXPECT_EQ(ev->at("v").as_string(), std::to_string(i) + ";2");
    }
  }
  for (int s = 0; s < 2; ++s) {
    // Receiver 2 already has all 60 events, so the server has handled every raise. The barrier
    // lets the remaining deliveries arrive, which the zero wait in the loop needs for a complete
    // count.
    Barrier(*c[s]);
    int got = 0;
    while (auto ev = c[s]->ReceiveOp("event", 0)) {
      // With s = 0 the sender must be actors[1], and the reverse for s = 1. An echoed event would
      // fail here and also push the count above 30.
      EXPECT_EQ(ev->at("sender").to_number<int>(), actors[1 - s]) << "a sender got its own event";
      ++got;
    }
    EXPECT_EQ(got, kCount / 2);
  }
}

TEST_F(RealtimeRoomsTest, EventsAreNotCachedForLateJoiners) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  CreatePrivate(*ca, "22223333");
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "22223333"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "raise"}, {"code", 179}, {"ct", "int"}, {"v", 0}});
  // b's copy proves that the event was relayed before c asks to join, so c really is late.
  ASSERT_TRUE(cb->Got("event", kWaitMs));
  cc->Send(json::object{{"op", "joinRoom"}, {"name", "22223333"}});
  ASSERT_TRUE(cc->Got("joinedRoom", kWaitMs));
  // Absence can be checked with a zero wait only after anything sent along with the join has had
  // time to arrive.
  Barrier(*cc);
  EXPECT_FALSE(cc->Got("event", 0));
}

TEST_F(RealtimeRoomsTest, LeaveAndInactiveLeaveNotifyTheOthers) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  CreatePrivate(*ca, "33334444");
  int actorB = 0;
  for (auto* cl : {cb.get(), cc.get()}) {
    cl->Send(json::object{{"op", "joinRoom"}, {"name", "33334444"}});
    auto j = cl->ReceiveOp("joinedRoom", kWaitMs);
    ASSERT_TRUE(j);
    // Kept to show that the later leave names b and that the rejoin gives back the same number.
    if (cl == cb.get()) actorB = Actor(*j);
  }
  // The "inactive" flag separates a leave that can be resumed with rejoinRoom from the plain
  // leaveRoom that c sends further down.
  cb->Send(json::object{{"op", "leaveRoom"}, {"inactive", true}});
  ASSERT_TRUE(cb->Got("leftRoom", kWaitMs));
  auto left = ca->ReceiveOp("playerLeft", kWaitMs);
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->at("isInactive").as_bool());
  EXPECT_EQ(left->at("actor").to_number<int>(), actorB);
  // An inactive member keeps its seat and comes back with the same actor number.
  cb->Send(json::object{{"op", "rejoinRoom"}, {"name", "33334444"}});
  auto back = cb->ReceiveOp("joinedRoom", kWaitMs);
  ASSERT_TRUE(back);
  EXPECT_EQ(Actor(*back), actorB);
  ASSERT_TRUE(ca->Got("playerEntered", kWaitMs));
  cc->Send(json::object{{"op", "leaveRoom"}});
  ASSERT_TRUE(cc->Got("leftRoom", kWaitMs));
  for (auto* cl : {ca.get(), cb.get()}) {
    auto l = cl->ReceiveOp("playerLeft", kWaitMs);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->at("nickname").as_string(), c.id);
    EXPECT_FALSE(l->at("isInactive").as_bool());
  }
  // After leaving, the connection is back on the master server and can match again.
  cc->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "none"}});
  EXPECT_EQ(ErrorOf(cc->ReceiveOp("error", kWaitMs)), ErrorCode::NotInRoom);
  cc->Send(json::object{{"op", "joinRoom"}, {"name", "33334444"}});
  EXPECT_TRUE(cc->Got("joinedRoom", kWaitMs));
}

TEST_F(RealtimeRoomsTest, ShutdownTellsEveryConnectionAndKeepsAcknowledgedData) {
  Player a = NewGuest();
  // The call has been answered before the server stops, so the value must survive the restart.
  CallOk("UpdateUserData", {{"Data", {{"AvatarIndex", "7"}}}, {"Permission", "Public"}}, a.ticket);
  auto ca = InLobby(a);
  JoinRandom(*ca, "ClassicTwoPlayer1");
  server_->Stop();
  // The client is told the cause in a message before its socket closes.
  auto cause = ca->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(cause);
  EXPECT_EQ(cause->at("cause").as_string(), "ServerShutdown");
  EXPECT_TRUE(ca->WaitClosed(kWaitMs));
  // The same database and secret after a restart: the session ticket and the data are still good.
  server_ = std::make_unique<server::LudoServer>(options_);
  std::string error;
  ASSERT_TRUE(server_->Start(error)) << error;
  json::object data = CallOk("GetUserData", {}, a.ticket);
  EXPECT_EQ(data.at("Data").at("AvatarIndex").at("Value").as_string(), "7");
}

/// A room whose members may send as fast as they like: what is left to protect the server is the
/// readers' queue limit.
class UnthrottledRoomsTest : public RealtimeRoomsTest {
 protected:
  // The test below sends at most 20000 events, far under this rate, so the sender is not held back
  // by it.
  void Configure(server::ServerOptions& options) override { options.eventsPerSecond = 1000000; }
};

TEST_F(UnthrottledRoomsTest, AReaderThatFallsBehindIsDroppedAndTheRoomGoesOn) {
  Player fast = NewGuest(), slow = NewGuest(), other = NewGuest();
  auto cf = InLobby(fast), co = InLobby(other);
  CreatePrivate(*cf, "66667777");
  // The slow player's connection runs on its own event loop, which the test stops pumping.
  TestIo slowIo;
  WsClient cs(slowIo);
  ASSERT_TRUE(cs.Connect("127.0.0.1", port(), "/realtime"));
  cs.Send(json::object{{"op", "auth"}, {"Token", slow.token}});
  ASSERT_TRUE(cs.Got("authOk", kWaitMs));
  cs.Send(json::object{{"op", "joinRoom"}, {"name", "66667777"}});
  ASSERT_TRUE(cs.Got("joinedRoom", kWaitMs));
  co->Send(json::object{{"op", "joinRoom"}, {"name", "66667777"}});
  ASSERT_TRUE(co->Got("joinedRoom", kWaitMs));
  cf->ClearInbox();
  // The other reader keeps up: the sender never gets more than a window of events ahead of it.
  bool sawLast = false;
  long otherGot = 0;
  // Searching the raw text avoids parsing each large message. The flood consists of x characters,
  // so it cannot be mistaken for the "6;0" marker sent at the end.
  co->SetHandler([&](std::string_view m) {
    if (m.find("\"op\":\"event\"") != std::string_view::npos) ++otherGot;
    sawLast = sawLast || m.find("\"v\":\"6;0\"") != std::string_view::npos;
  });
  std::string text(2000, 'x');
  std::optional<json::object> left;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kWaitMs);
  // Stops at the slow player's leave, after 20000 events, or at the deadline, whichever comes
  // first. The full count is about 40 MB of text for a reader that takes none of it.
  for (long sent = 0, polls = 0; sent < 20000 && !left && std::chrono::steady_clock::now() < deadline; ++polls) {
    // At most 300 events, about 600 KB of text, are outstanding for the other reader. At sent =
    // 300 and otherGot = 0 the loop just polls until one arrives, so this reader is not the one
    // that falls behind.
    if (sent - otherGot < 300) {
      cf->Send(json::object{{"op", "raise"}, {"code", 175}, {"ct", "text"}, {"v", text}});
      ++sent;
    }
    io_.Poll();
    // Looks for the leave on each 50th turn, without waiting.
    if (polls % 50 == 49) left = cf->ReceiveOp("playerLeft", 0);
  }
  if (!left) left = cf->ReceiveOp("playerLeft", kWaitMs);
  ASSERT_TRUE(left) << "the server kept queueing for a reader that does not read";
  EXPECT_EQ(left->at("nickname").as_string(), slow.id);
  // A distinct last event shows that the room still relays to the reader that kept up.
  cf->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "text"}, {"v", "6;0"}});
  EXPECT_TRUE(io_.RunUntil([&] { return sawLast; }, kWaitMs));
  EXPECT_FALSE(co->closed());
}

class KeepAliveTest : public RealtimeRoomsTest {
 protected:
  // Short enough to expire within the test, yet about six times the 50 ms between a's pings.
  void Configure(server::ServerOptions& options) override { options.idleTimeoutMs = 300; }
};

TEST_F(KeepAliveTest, APausedClientIsDroppedAfterTheTimeoutAndTheOthersAreTold) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  json::object j = JoinRandom(*ca, "ClassicTwoPlayer10");
  JoinRandom(*cb, "ClassicTwoPlayer10");
  // a keeps pinging as a foreground client does; b goes silent as a paused app.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // io_ serves both clients, so b still receives and can see its connection close; it just sends
  // nothing.
  while (!cb->closed() && std::chrono::steady_clock::now() < deadline) {
    ca->Send(json::object{{"op", "ping"}});
    io_.RunFor(50);
  }
  ASSERT_TRUE(cb->closed());
  // The socket is already closed, so the cause must have arrived before it and no wait is needed.
  auto cause = cb->ReceiveOp("disconnected", 0);
  ASSERT_TRUE(cause);
  EXPECT_EQ(cause->at("cause").as_string(), "ClientTimeout");
  auto left = ca->ReceiveOp("playerLeft", 100);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->at("nickname").as_string(), b.id);
  EXPECT_FALSE(ca->closed());
}

}  // namespace
}  // namespace ludo::testing
