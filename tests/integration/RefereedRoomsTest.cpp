// A match room is refereed from its close: one seat list for every member (the join the server
// admitted before the close is seated even if the master has not seen it yet; a join after it is
// refused), and match events checked before they are relayed.
#include <gtest/gtest.h>

#include "fairness/MatchRecord.h"
#include "fairness/RecordVerifier.h"
#include "protocol/RealtimeMessages.h"
#include "support/ServerFixture.h"

namespace ludo::testing {
namespace {

using protocol::ErrorCode;

std::vector<std::string> SeatIds(const json::object& seats) {
  std::vector<std::string> ids;
  for (const auto& s : seats.at("seats").as_array()) ids.emplace_back(s.as_object().at("id").as_string());
  return ids;
}

class RefereedRoomsTest : public ServerFixture {};

TEST_F(RefereedRoomsTest, EveryMemberGetsTheSameSeatsAndAJoinAfterTheCloseIsRefused) {
  Player a = NewGuest(), b = NewGuest(), c = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b), cc = InLobby(c);
  ca->Send(
      json::object{{"op", "createRoom"},
                   {"name", "table-1"},
                   {"options", {{"maxPlayers", 4}, {"props", {{"m", "ClassicFourPlayer1"}}}, {"lobbyProps", {"m"}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "table-1"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  // The master's bot countdown closes the room before it has read B's arrival: B is seated anyway.
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seatsA = ca->ReceiveOp("seats", kWaitMs);
  auto seatsB = cb->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seatsA && seatsB);
  EXPECT_EQ(json::serialize(*seatsA), json::serialize(*seatsB));
  std::vector<std::string> players = {a.id, b.id};
  std::sort(players.begin(), players.end());
  EXPECT_EQ(SeatIds(*seatsA), (std::vector<std::string>{players[0], players[1], "_BOT1", "_BOT2"}));
  EXPECT_EQ(seatsA->at("commitment").as_string().size(), 64u);
  cc->Send(json::object{{"op", "joinRoom"}, {"name", "table-1"}});
  EXPECT_EQ(ErrorOf(cc->ReceiveOp("error", kWaitMs)), ErrorCode::RoomClosed);
  // Closing again fixes nothing anew.
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  Barrier(*ca);
  ca->ClearInbox();
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("seats", 100));
}

// The referee's clocks run fast and nobody is removed for not playing: the clocks play a whole
// match of two silent players in well under a second.
class MatchRecordsTest : public ServerFixture {
  void Configure(server::ServerOptions& options) override {
    options.refereeTimeScale = 2000;
    options.idleTurns = 0;
  }
};

TEST_F(MatchRecordsTest, APlayerOfTheMatchReadsTheWholeRecordAndItVerifiesWhileOthersAreRefused) {
  Player a = NewGuest(), b = NewGuest(), stranger = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(
      json::object{{"op", "createRoom"},
                   {"name", "record-1"},
                   {"options", {{"maxPlayers", 2}, {"props", {{"m", "QuickTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "record-1"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto reveal = ca->ReceiveOp("matchReveal", 60000);
  ASSERT_TRUE(reveal) << "the match did not end";
  // The prizes land with the record's end in one transaction: from then on it is there to read.
  ASSERT_TRUE(ca->ReceiveOp("matchSettled", kWaitMs));
  const std::string id(reveal->at("matchId").as_string());
  auto get = [&](const std::string& matchId, const std::string& ticket) {
    std::map<std::string, std::string> headers;
    if (!ticket.empty()) headers["X-Authorization"] = ticket;
    return HttpCall("127.0.0.1", port(), "GET", "/matches/" + matchId, "", headers);
  };
  for (const Player* player : {&a, &b}) {
    HttpResult r = get(id, player->ticket);
    ASSERT_EQ(r.status, 200) << r.body;
    std::string error;
    auto record = fairness::FromJson(r.body, error);
    ASSERT_TRUE(record) << error << r.body;
    EXPECT_TRUE(record->ownSeed.empty()) << "no device's own seed";
    EXPECT_FALSE(record->steps.empty());
    EXPECT_EQ(json::serialize(json::value_from(record->places)), json::serialize(reveal->at("places")));
    const fairness::Verdict verdict = fairness::VerifyRecord(*record);
    EXPECT_TRUE(verdict.verified) << verdict.message;
  }
  struct Refusal {
    std::string what, matchId, ticket;
    int status;
  };
  for (const Refusal& c : {Refusal{"a stranger to the match", id, stranger.ticket, 403},
                           Refusal{"an unknown match", id + "x", a.ticket, 404}, Refusal{"no ticket", id, "", 401},
                           Refusal{"a forged ticket", id, a.ticket + "x", 401}}) {
    HttpResult r = get(c.matchId, c.ticket);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.body.find("serverSeed"), std::string::npos) << c.what;
  }
}

TEST_F(RefereedRoomsTest, ARefusedEventReachesOnlyItsSenderAsAnError) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(json::object{{"op", "createRoom"},
                        {"name", "table-2"},
                        {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "table-2"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  auto seats = ca->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats && cb->Got("seats", kWaitMs));
  // B claims a finish before the match has even started.
  cb->Send(json::object{{"op", "raise"}, {"code", 178}, {"ct", "text"}, {"v", b.id}});
  auto refused = cb->ReceiveOp("error", kWaitMs);
  EXPECT_EQ(ErrorOf(refused), ErrorCode::EventRefused);
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("event", 100));
  // A seed of the wrong form is refused too; chat is relayed as ever.
  cb->Send(json::object{{"op", "seed"}, {"matchId", seats->at("matchId")}, {"seed", "zz"}});
  EXPECT_EQ(ErrorOf(cb->ReceiveOp("error", kWaitMs)), ErrorCode::EventRefused);
  cb->Send(json::object{{"op", "raise"}, {"code", 175}, {"ct", "text"}, {"v", "Hi;" + b.id}});
  EXPECT_TRUE(ca->Got("event", kWaitMs));
}

TEST_F(RefereedRoomsTest, ADroppedSeatIsKeptForItsAccountAndALeaveIsForGood) {
  Player a = NewGuest(), b = NewGuest();
  auto ca = InLobby(a), cb = InLobby(b);
  ca->Send(json::object{{"op", "createRoom"},
                        {"name", "table-3"},
                        {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}}}});
  ASSERT_TRUE(ca->Got("joinedRoom", kWaitMs));
  cb->Send(json::object{{"op", "joinRoom"}, {"name", "table-3"}});
  ASSERT_TRUE(cb->Got("joinedRoom", kWaitMs));
  ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
  auto seats = ca->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats && cb->Got("seats", kWaitMs));
  const int seatOfB = SeatIds(*seats)[0] == b.id ? 0 : 1;
  for (auto* c : {ca.get(), cb.get()}) {
    c->Send(json::object{{"op", "seed"}, {"matchId", seats->at("matchId")}, {"seed", std::string(64, 'b')}});
    c->Send(json::object{{"op", "raise"}, {"code", 179}, {"ct", "int"}, {"v", 0}});
  }
  ASSERT_TRUE(ca->Got("matchSeeds", kWaitMs));

  cb.reset();  // the connection drops
  auto away = ca->ReceiveOp("seatAway", kWaitMs);
  ASSERT_TRUE(away);
  EXPECT_EQ(away->at("seat").as_int64(), seatOfB);
  EXPECT_TRUE(away->at("away").as_bool());

  auto back = Connect("/realtime", b.token);
  auto held = back->ReceiveOp("seatHeld", kWaitMs);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->at("room").as_string(), "table-3");
  back->Send(json::object{{"op", "rejoinRoom"}, {"name", "table-3"}});
  ASSERT_TRUE(back->Got("joinedRoom", kWaitMs));
  auto snap = back->ReceiveOp("matchSnapshot", kWaitMs);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->at("matchId"), seats->at("matchId"));
  auto returned = ca->ReceiveOp("seatAway", kWaitMs);
  ASSERT_TRUE(returned);
  EXPECT_FALSE(returned->at("away").as_bool());

  // A second device of the account cannot take the seat while it is held by the first.
  auto second = InLobby(b);
  second->Send(json::object{{"op", "rejoinRoom"}, {"name", "table-3"}});
  EXPECT_EQ(ErrorOf(second->ReceiveOp("error", kWaitMs)), ErrorCode::WrongState);
  second->Send(json::object{{"op", "joinRoom"}, {"name", "table-3"}});
  EXPECT_EQ(ErrorOf(second->ReceiveOp("error", kWaitMs)), ErrorCode::AlreadyInRoom);

  // Leaving on purpose gives the seat up: nothing is held, and the room cannot be entered again.
  back->Send(json::object{{"op", "leaveRoom"}});
  ASSERT_TRUE(back->Got("leftRoom", kWaitMs));
  back->Send(json::object{{"op", "rejoinRoom"}, {"name", "table-3"}});
  EXPECT_EQ(ErrorOf(back->ReceiveOp("error", kWaitMs)), ErrorCode::WrongState);
  auto again = Connect("/realtime", b.token);
  Barrier(*again);
  EXPECT_FALSE(again->Got("seatHeld", 100));
}

class DeviceReturnTest : public RefereedRoomsTest {
 protected:
  const std::string key = std::string(64, 'k');
  std::unique_ptr<WsClient> Authed(const Player& p, const std::string& deviceKey) {
    auto c = Connect("/realtime");
    c->Send(json::object{{"op", "auth"}, {"Token", p.token}, {"deviceKey", deviceKey}});
    EXPECT_TRUE(c->Got("authOk", kWaitMs));
    return c;
  }
  /// a and b (b's device with `key`) at a running two-seat match in `room`; the seat of b.
  int StartMatch(const Player& a, const Player& b, const std::string& room, std::unique_ptr<WsClient>& ca,
                 std::unique_ptr<WsClient>& cb) {
    ca = InLobby(a);
    cb = Authed(b, key);
    ca->Send(json::object{{"op", "createRoom"},
                          {"name", room},
                          {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}}}});
    EXPECT_TRUE(ca->Got("joinedRoom", kWaitMs));
    cb->Send(json::object{{"op", "joinRoom"}, {"name", room}});
    EXPECT_TRUE(cb->Got("joinedRoom", kWaitMs));
    ca->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}});
    auto seats = ca->ReceiveOp("seats", kWaitMs);
    EXPECT_TRUE(seats && cb->Got("seats", kWaitMs));
    if (!seats) return -1;
    for (auto* c : {ca.get(), cb.get()}) {
      c->Send(json::object{{"op", "seed"}, {"matchId", seats->at("matchId")}, {"seed", std::string(64, 'b')}});
      c->Send(json::object{{"op", "raise"}, {"code", 179}, {"ct", "int"}, {"v", 0}});
    }
    EXPECT_TRUE(ca->Got("matchSeeds", kWaitMs));
    return SeatIds(*seats)[0] == b.id ? 0 : 1;
  }
  /// A connection whose handshake carries b's return to `room`.
  std::unique_ptr<WsClient> Returning(const Player& b, const std::string& room, const std::string& returnId,
                                      const std::string& token) {
    auto c = std::make_unique<WsClient>(io_);
    std::string error;
    EXPECT_TRUE(c->Connect("127.0.0.1", port(), "/realtime", &error, 5000,
                           {{"Authorization", "Bearer " + token},
                            {"X-Ludo-Device-Key", key},
                            {"X-Ludo-Rejoin-Room", room},
                            {"X-Ludo-Resume", returnId}}))
        << error;
    return c;
  }
  /// The same return as a page makes it: no headers, the return named in its first frames.
  std::unique_ptr<WsClient> ReturningByFrames(const Player& b, const std::string& room, const std::string& returnId) {
    auto c = std::make_unique<WsClient>(io_);
    std::string error;
    EXPECT_TRUE(c->Connect("127.0.0.1", port(), "/realtime", &error, 5000)) << error;
    c->Send(json::object{{"op", "auth"},
                         {"Token", b.token},
                         {"deviceKey", key},
                         {"v", protocol::realtime::kProtocolVersion},
                         {"resume", returnId}});
    c->Send(json::object{{"op", "rejoinRoom"}, {"name", room}});
    return c;
  }
};

TEST_F(DeviceReturnTest, ANewConnectionWithTheSameDeviceKeyReplacesTheOldOneAndKeepsTheSeat) {
  Player a = NewGuest(), b = NewGuest();
  std::unique_ptr<WsClient> ca, cb;
  const int seatOfB = StartMatch(a, b, "table-4", ca, cb);
  ASSERT_GE(seatOfB, 0);

  // Another device of the account (another key) changes nothing: the seat is held by a live device.
  auto other = Authed(b, std::string(64, 'o'));
  Barrier(*other);
  EXPECT_FALSE(other->Got("seatHeld", 100));
  other->Send(json::object{{"op", "rejoinRoom"}, {"name", "table-4"}});
  EXPECT_EQ(ErrorOf(other->ReceiveOp("error", kWaitMs)), ErrorCode::WrongState);
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("seatAway", 100));

  // The same device on a new link (its old connection still open): the old one is closed as
  // replaced, the seat is kept and told to the new one, which takes it back.
  auto back = Authed(b, key);
  auto held = back->ReceiveOp("seatHeld", kWaitMs);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->at("room").as_string(), "table-4");
  auto closed = cb->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->at("cause").as_string(), "Replaced");
  auto away = ca->ReceiveOp("seatAway", kWaitMs);
  ASSERT_TRUE(away);
  EXPECT_EQ(away->at("seat").as_int64(), seatOfB);
  EXPECT_TRUE(away->at("away").as_bool());
  back->Send(json::object{{"op", "rejoinRoom"}, {"name", "table-4"}});
  ASSERT_TRUE(back->Got("joinedRoom", kWaitMs));
  ASSERT_TRUE(back->ReceiveOp("matchSnapshot", kWaitMs));
  // The other device's connection was not touched.
  Barrier(*other);
}

TEST_F(DeviceReturnTest, AReturnInTheHandshakeIsSeatedWithoutAFrameAndOnlyItsFirstConnectionIsSeated) {
  Player a = NewGuest(), b = NewGuest();
  std::unique_ptr<WsClient> ca, cb;
  const int seatOfB = StartMatch(a, b, "table-5", ca, cb);
  ASSERT_GE(seatOfB, 0);

  // A forged token in the handshake is refused and changes nothing.
  auto forged = Returning(b, "table-5", "r-1", b.token + "x");
  EXPECT_NE(ErrorOf(forged->ReceiveOp("error", kWaitMs)), ErrorCode::Internal);
  Barrier(*cb);

  // The device's first connection of its return: signed in, seated and sent the match, with no
  // frame of its own; its silent old connection is replaced.
  auto first = Returning(b, "table-5", "r-2", b.token);
  ASSERT_TRUE(first->Got("authOk", kWaitMs));
  ASSERT_TRUE(first->Got("joinedRoom", kWaitMs));
  ASSERT_TRUE(first->ReceiveOp("matchSnapshot", kWaitMs));
  auto closed = cb->ReceiveOp("disconnected", kWaitMs);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->at("cause").as_string(), "Replaced");

  // A later connection of the same return is refused; the first keeps the seat.
  auto second = Returning(b, "table-5", "r-2", b.token);
  auto refused = second->ReceiveOp("error", kWaitMs);
  EXPECT_EQ(ErrorOf(refused), ErrorCode::WrongState);
  EXPECT_EQ(refused->at("for").as_string(), "auth");
  Barrier(*first);
  EXPECT_FALSE(first->Got("disconnected", 100));
  // The table saw the seat go away and come back, and plays on with it.
  auto away = ca->ReceiveOp("seatAway", kWaitMs);
  ASSERT_TRUE(away);
  EXPECT_EQ(away->at("seat").as_int64(), seatOfB);
  EXPECT_TRUE(away->at("away").as_bool());
  auto returned = ca->ReceiveOp("seatAway", kWaitMs);
  ASSERT_TRUE(returned);
  EXPECT_FALSE(returned->at("away").as_bool());
}

TEST_F(DeviceReturnTest, AReturnArrivingAfterItsOldConnectionAnsweredTheProbeIsRefusedAndTheOldOneKeepsTheSeat) {
  Player a = NewGuest(), b = NewGuest();
  std::unique_ptr<WsClient> ca, cb;
  const int seatOfB = StartMatch(a, b, "table-6", ca, cb);
  ASSERT_GE(seatOfB, 0);
  // The device's old connection speaks again and is answered on its probe: the device is back on
  // it. A connection of the same return that arrives after that is refused, and replaces nothing.
  cb->Send(json::object{{"op", "ping"}, {"t", -1}});
  ASSERT_TRUE(cb->Got("pong", kWaitMs));
  auto late = Returning(b, "table-6", "r-3", b.token);
  auto refused = late->ReceiveOp("error", kWaitMs);
  EXPECT_EQ(ErrorOf(refused), ErrorCode::WrongState);
  // A page's return names itself in its first frames: refused alike.
  auto lateByFrames = ReturningByFrames(b, "table-6", "r-4");
  EXPECT_EQ(ErrorOf(lateByFrames->ReceiveOp("error", kWaitMs)), ErrorCode::WrongState);
  Barrier(*cb);
  EXPECT_FALSE(cb->Got("disconnected", 100));
  Barrier(*ca);
  EXPECT_FALSE(ca->Got("seatAway", 100)) << "the seat went away from a device that is back";
}

}  // namespace
}  // namespace ludo::testing
