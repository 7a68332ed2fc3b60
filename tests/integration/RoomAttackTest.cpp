// Attacks from inside a room and over chat, against a real server: members who are not the
// master rewrite nothing, nobody rewrites what the game relies on, a bot script that would stall
// the bots is refused, private rooms stay out of random search, an event
// flood slows and then drops its sender (not the reader), strangers cannot invite, and nobody
// but the server publishes on the shared channel.
#include "server/core/Scheduler.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

class RoomAttackTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override {
    options.clock = [this] { return clock_.Now(); };
  }
  /// A private room as the game makes it, joined by a second player: {master, member}.
  void PrivateRoomOfTwo(WsClient& master, WsClient& member, const std::string& name) {
    master.Send(json::object{{"op", "createRoom"},
                             {"name", name},
                             {"options", {{"maxPlayers", 4}, {"props", {{"pc", 1}}}, {"lobbyProps", {"pc"}}}}});
    ASSERT_TRUE(master.Got("joinedRoom", kWaitMs));
    member.Send(json::object{{"op", "joinRoom"}, {"name", name}});
    ASSERT_TRUE(member.Got("joinedRoom", kWaitMs));
    master.ClearInbox();
  }
  server::ManualScheduler clock_;
};

TEST_F(RoomAttackTest, OnlyTheMasterChangesTheRoomAndNobodyTheKeysFixedAtItsCreation) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  PrivateRoomOfTwo(*ca, *cb, "12341234");
  struct Case {
    WsClient* who;
    json::object request;
    ErrorCode refused;  // Ok: applied
  } cases[] = {
      {cb.get(), {{"op", "setRoomProps"}, {"props", {{"bt", "6,6,6;0,0,0"}}}}, ErrorCode::Forbidden},
      {cb.get(), {{"op", "setRoomProps"}, {"props", {{"note", "x"}}}}, ErrorCode::Forbidden},
      {cb.get(), {{"op", "setRoomFlags"}, {"isOpen", false}}, ErrorCode::Forbidden},
      {ca.get(), {{"op", "setRoomProps"}, {"props", {{"bt", "6,6,6;0,0,0"}}}}, ErrorCode::Forbidden},  // fixed
      {ca.get(), {{"op", "setRoomProps"}, {"props", {{"fp", 1}}}}, ErrorCode::Forbidden},
      {ca.get(), {{"op", "setRoomProps"}, {"props", {{"pc", 1}}}}, ErrorCode::Forbidden},
      {ca.get(), {{"op", "setRoomProps"}, {"props", {{"note", "x"}}}}, ErrorCode::Ok},
      {ca.get(), {{"op", "setRoomFlags"}, {"isOpen", false}}, ErrorCode::Ok},
  };
  for (const Case& c : cases) {
    c.who->Send(c.request);
    Barrier(*c.who);
    auto error = c.who->ReceiveOp("error", 0);
    EXPECT_EQ(error ? ErrorOf(error) : ErrorCode::Ok, c.refused) << json::serialize(c.request);
  }
  // What the other member saw: the master's two changes and nothing else.
  auto props = cb->ReceiveOp("roomProps", kWaitMs);
  ASSERT_TRUE(props);
  EXPECT_EQ(json::serialize(props->at("props")), R"({"note":"x"})");
  auto flags = cb->ReceiveOp("roomFlags", kWaitMs);
  ASSERT_TRUE(flags);
  EXPECT_FALSE(flags->at("isOpen").as_bool());
  Barrier(*cb);
  EXPECT_FALSE(cb->Got("roomProps", 0));
}

TEST_F(RoomAttackTest, ABotScriptOrFirstPlayerOutOfItsFormatIsRefusedWhenTheRoomIsMade) {
  Player a = NewGuest();
  auto ca = InLobby(a);
  std::string longScript = "1";
  for (int i = 0; i < 100; ++i) longScript += ",1";
  struct Case {
    json::object props;
    ErrorCode answer;  // Ok: the room is made
  } cases[] = {
      {{{"bt", "1,2,3;1.5,2"}}, ErrorCode::Ok},
      {{{"bt", "7,1;1"}}, ErrorCode::InvalidRequest},    // no such die face
      {{{"bt", "1,1;1e9"}}, ErrorCode::InvalidRequest},  // a delay that stalls the bots
      {{{"bt", "1,1;-1"}}, ErrorCode::InvalidRequest},
      {{{"bt", "1,1"}}, ErrorCode::InvalidRequest},  // no delays
      {{{"bt", longScript + ";1"}}, ErrorCode::InvalidRequest},
      {{{"bt", 5}}, ErrorCode::InvalidRequest},
      {{{"fp", 9}}, ErrorCode::InvalidRequest},
      {{{"pc", -5}}, ErrorCode::InvalidRequest},
  };
  int n = 0;
  for (const Case& c : cases) {
    ca->Send(json::object{
        {"op", "createRoom"}, {"name", "5555" + std::to_string(1000 + n++)}, {"options", {{"props", c.props}}}});
    Barrier(*ca);
    auto error = ca->ReceiveOp("error", 0);
    EXPECT_EQ(error ? ErrorOf(error) : ErrorCode::Ok, c.answer) << json::serialize(c.props);
    if (!error) {
      ca->Send(json::object{{"op", "leaveRoom"}});
      ASSERT_TRUE(ca->Got("leftRoom", kWaitMs));
    }
  }
  // The random search's room is checked alike.
  ca->Send(json::object{{"op", "joinRandomOrCreate"},
                        {"expected", {{"m", "ClassicTwoPlayer10"}}},
                        {"options", {{"props", {{"bt", "0;0"}}}}}});
  EXPECT_EQ(ErrorOf(ca->ReceiveOp("error", kWaitMs)), ErrorCode::InvalidRequest);
}

TEST_F(RoomAttackTest, ANonMasterClosingAFullRoomIsLeftAloneAsTheGameDoes) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(
      json::object{{"op", "joinRandomOrCreate"}, {"expected", {{"m", "QuickTwoPlayer5"}}}, {"expectedMaxPlayers", 2}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(
      json::object{{"op", "joinRandomOrCreate"}, {"expected", {{"m", "QuickTwoPlayer5"}}}, {"expectedMaxPlayers", 2}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  Barrier(*cb);
  EXPECT_FALSE(cb->Got("error", 0)) << "the joining device's close of a full room is no attack";
}

TEST_F(RoomAttackTest, ARandomSearchNeverJoinsAPrivateRoomEvenWithAnEmptyFilter) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(json::object{{"op", "createRoom"},
                        {"name", "87654321"},
                        {"options", {{"maxPlayers", 4}, {"props", {{"pc", 100}}}, {"lobbyProps", {"pc"}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  for (json::object filter : {json::object{}, json::object{{"pc", 100}}}) {
    cb->Send(json::object{{"op", "joinRandomOrCreate"}, {"expected", filter}});
    auto joined = cb->ReceiveOp("joinedRoom", kWaitMs);
    ASSERT_TRUE(joined);
    EXPECT_NE(joined->at("room").at("name").as_string(), "87654321") << json::serialize(filter);
    cb->Send(json::object{{"op", "leaveRoom"}});
    ASSERT_TRUE(cb->Got("leftRoom", kWaitMs));
    cb->Send(json::object{{"op", "joinLobby"}});
    ASSERT_TRUE(cb->Got("joinedLobby", kWaitMs));
  }
}

TEST_F(RoomAttackTest, AnEventFloodSlowsThenDropsItsSenderAndTheSlowReaderStays) {
  Player flooder = NewGuest(), reader = NewGuest();
  auto cf = InLobby(flooder);
  // The reader reads slowly: its connection has an event loop of its own that nobody pumps
  // during the flood.
  TestIo slowIo;
  WsClient cr(slowIo);
  ASSERT_TRUE(cr.Connect("127.0.0.1", port(), "/realtime"));
  cr.Send(json::object{{"op", "auth"}, {"Token", reader.token}});
  ASSERT_TRUE(cr.Got("authOk", kWaitMs));
  cr.Send(json::object{{"op", "createRoom"}, {"name", "31313131"}, {"options", {{"maxPlayers", 4}}}});
  ASSERT_TRUE(cr.Got("joinedRoom", kWaitMs));
  cf->Send(json::object{{"op", "joinRoom"}, {"name", "31313131"}});
  ASSERT_TRUE(cf->Got("joinedRoom", kWaitMs));
  // 10,000 events at once (of 2 kB each), on a clock that does not move: the burst goes through,
  // the rest is refused to the sender, who is disconnected once it keeps going.
  std::string text(2000, 'x');
  for (int i = 0; i < 10000 && !cf->closed(); ++i) {
    cf->Send(json::object{{"op", "raise"}, {"code", 175}, {"ct", "text"}, {"v", text}});
    if (i % 100 == 99) io_.Poll();
  }
  auto gone = cf->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(gone) << "the flooder stays connected";
  EXPECT_EQ(gone->at("cause").as_string(), "EventFlood");
  int refused = 0;
  while (auto e = cf->ReceiveOp("error", 0)) refused += ErrorOf(e) == ErrorCode::RateLimited;
  EXPECT_EQ(refused, 200);
  // The reader is still there, with the burst and the flooder's leaving.
  Barrier(cr);
  EXPECT_FALSE(cr.closed()) << "the reader was dropped for the sender's flood";
  int relayed = 0;
  while (cr.ReceiveOp("event", 0)) ++relayed;
  EXPECT_EQ(relayed, 40) << "only the burst was relayed";
  EXPECT_TRUE(cr.Got("playerLeft", kWaitMs));
}

TEST_F(RoomAttackTest, AnHonestPlayersPaceIsNeverLimited) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  PrivateRoomOfTwo(*ca, *cb, "42424242");
  // Ten events a second for a minute of the server's clock: the game's pace with room to spare.
  for (int second = 0; second < 60; ++second) {
    for (int i = 0; i < 10; ++i) ca->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "text"}, {"v", "6;0"}});
    Barrier(*ca);
    clock_.AdvanceBy(std::chrono::milliseconds(1000));
  }
  EXPECT_FALSE(ca->Got("error", 0));
  int got = 0;
  while (cb->ReceiveOp("event", got < 600 ? kWaitMs : 0)) ++got;
  EXPECT_EQ(got, 600);
}

class ChatAttackTest : public ServerFixture {
 protected:
  std::unique_ptr<WsClient> Online(const Player& p) {
    auto c = Connect("/chat", p.token);
    c->Send(json::object{{"op", "subscribe"}, {"channels", json::array{"invitationsChannel"}}});
    EXPECT_TRUE(c->Got("subscribed", kWaitMs));
    return c;
  }
};

TEST_F(ChatAttackTest, StrangersCannotInviteAndFriendsInviteUnderTheirRealName) {
  Player target = NewGuest(), stranger = NewGuest(), pal = NewGuest();
  // A name that carries the payloads' separator is refused where it is set; the invitation below
  // carries the stored name, not the forged one.
  EXPECT_EQ(BackendErrorOf(Call("UpdateUserData", {{"Data", {{"PlayerName", "Pal;Real"}}}}, pal.ticket)),
            ErrorCode::InvalidRequest);
  CallOk("UpdateUserData", {{"Data", {{"PlayerName", "PalReal"}}}}, pal.ticket);
  CallOk("AddFriend", {{"FriendPlayFabId", target.id}}, pal.ticket);
  CallOk("AddFriend", {{"FriendPlayFabId", pal.id}}, target.ticket);
  auto room = InLobby(pal);
  room->Send(json::object{{"op", "createRoom"},
                          {"name", "13371337"},
                          {"options", {{"maxPlayers", 4}, {"props", {{"pc", 100}}}, {"lobbyProps", {"pc"}}}}});
  ASSERT_TRUE(room->Got("joinedRoom", kWaitMs));
  auto ct = Online(target), cs = Online(stranger), cp = Online(pal);
  std::string forged = "INVITE_TO_PLAY_PRIVATE;Your Bank;100000;13371337";
  cs->Send(json::object{{"op", "privateMessage"}, {"target", target.id}, {"message", forged}});
  EXPECT_EQ(ErrorOf(cs->ReceiveOp("error", kWaitMs)), ErrorCode::Forbidden);
  cp->Send(json::object{{"op", "privateMessage"}, {"target", target.id}, {"message", forged}});
  auto got = ct->ReceiveOp("privateMessage", kWaitMs);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->at("sender").as_string(), pal.id);
  // The real name, and the stake of the room named, not the text's.
  EXPECT_EQ(got->at("message").as_string(), "INVITE_TO_PLAY_PRIVATE;PalReal;100;13371337");
  Barrier(*ct);
  EXPECT_FALSE(ct->Got("privateMessage", 0)) << "the stranger's invitation arrived";
}

TEST_F(ChatAttackTest, PublishingOnTheSharedChannelReachesNoSubscriber) {
  std::vector<Player> players;
  std::vector<std::unique_ptr<WsClient>> subscribers;
  for (int i = 0; i < 5; ++i) {
    players.push_back(NewGuest());
    subscribers.push_back(Online(players.back()));
  }
  for (int i = 0; i < 100; ++i)
    subscribers[0]->Send(json::object{{"op", "publish"}, {"channel", "invitationsChannel"}, {"message", "spam"}});
  for (auto& s : subscribers) Barrier(*s);
  for (std::size_t i = 1; i < subscribers.size(); ++i) EXPECT_FALSE(subscribers[i]->Got("message", 0));
}

}  // namespace
}  // namespace ludo::testing
