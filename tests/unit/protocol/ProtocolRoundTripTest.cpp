// What one side encodes, the other decodes to the same values.
#include <gtest/gtest.h>

#include "protocol/BackendMessages.h"
#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/WebApiMessages.h"

namespace ludo::protocol {
namespace {

TEST(ProtocolRoundTripTest, EventContentsComeBackAsSent) {
  const std::vector<EventContent> contents = {EventContent::None(),         EventContent::Int(0),
                                              EventContent::Int(INT32_MIN), EventContent::Int(INT32_MAX),
                                              EventContent::Text("6;0"),    EventContent::Text(";D;1A2B"),
                                              EventContent::Text("")};
  for (const EventContent& c : contents) {
    realtime::Event sent{175, c, 3};
    auto back = realtime::DecodeServerMessage(realtime::Encode(realtime::ServerMessage{sent}));
    ASSERT_TRUE(back.ok()) << back.error().message;
    const auto& got = std::get<realtime::Event>(*back);
    EXPECT_EQ(got.content, c);
    EXPECT_EQ(got.sender, 3);
    EXPECT_EQ(got.code, 175);
    realtime::RaiseEvent raise{50, c, true};
    auto req = realtime::DecodeRequest(realtime::Encode(realtime::Request{raise}));
    ASSERT_TRUE(req.ok());
    EXPECT_EQ(std::get<realtime::RaiseEvent>(*req).content, c);
  }
}

TEST(ProtocolRoundTripTest, RoomsWithPropertiesAndPlayersComeBackAsSent) {
  realtime::JoinedRoom joined;
  joined.actor = 2;
  joined.room.name = "04711234";
  joined.room.isOpen = false;
  joined.room.maxPlayers = 4;
  joined.room.props = {
      {"m", std::string("ClassicTwoPlayer100")}, {"pc", 100}, {"fp", 0}, {"bt", std::string("6,1;3,2")}};
  joined.room.lobbyProps = {"m", "pc"};
  joined.room.master = 1;
  joined.room.players = {{1, "AAAA", "AAAA", false}, {2, "BBBB", "BBBB", true}};
  auto back = realtime::DecodeServerMessage(realtime::Encode(realtime::ServerMessage{joined}));
  ASSERT_TRUE(back.ok()) << back.error().message;
  const auto& room = std::get<realtime::JoinedRoom>(*back).room;
  EXPECT_EQ(room.props, joined.room.props);
  EXPECT_EQ(room.lobbyProps, joined.room.lobbyProps);
  EXPECT_FALSE(room.isOpen);
  ASSERT_EQ(room.players.size(), 2u);
  EXPECT_TRUE(room.players[1].isInactive);
  EXPECT_EQ(room.players[1].nickname, "BBBB");

  realtime::JoinRandomOrCreate j;
  j.expected = {{"m", std::string("QuickFourPlayer50")}};
  j.expectedMaxPlayers = 4;
  j.matchMode = realtime::MatchMode::RandomMatching;
  auto req = realtime::DecodeRequest(realtime::Encode(realtime::Request{j}));
  ASSERT_TRUE(req.ok());
  EXPECT_EQ(std::get<realtime::JoinRandomOrCreate>(*req).expected, j.expected);
  EXPECT_EQ(std::get<realtime::JoinRandomOrCreate>(*req).matchMode, realtime::MatchMode::RandomMatching);
}

TEST(ProtocolRoundTripTest, BackendWebAndChatRecordsComeBackAsSent) {
  backend::UserDataResult data;
  data.playFabId = "ABCD";
  data.data["Chats"] = {";'3';'0'", "2026-12-23T07:00:00.000Z", backend::Permission::Public};
  auto d = backend::DecodeBody<backend::UserDataResult>(backend::EncodeBody(data));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->data.at("Chats").value, ";'3';'0'");
  backend::FriendsListResult friends;
  friends.friends = {{"F1", "F1", ""}, {"F2", "F2", "10001"}};
  auto f = backend::DecodeBody<backend::FriendsListResult>(backend::EncodeBody(friends));
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(f->friends.size(), 2u);
  EXPECT_EQ(f->friends[1].facebookId, "10001");
  auto env = backend::ReadEnvelope(backend::FailureEnvelope({ErrorCode::NotOwner, "no"}));
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error().code, ErrorCode::NotOwner);

  webapi::ReedeemData r;
  r.playerID = "P";
  r.coins = 2000;
  r.accountNumber = "03001234567";
  r.accounttype = r.bankAccoutName = "easyPaise";
  r.accountTitle = "T";
  auto w = webapi::DecodeBody<webapi::ReedeemData>(webapi::EncodeBody(r));
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->timeSpan, 1);
  EXPECT_EQ(w->bankAccoutName, "easyPaise");

  chat::StatusUpdate s{"U", 2, true, "hi"};
  auto c = chat::DecodeServerMessage(chat::Encode(chat::ServerMessage{s}));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(std::get<chat::StatusUpdate>(*c).status, 2);
}

}  // namespace
}  // namespace ludo::protocol
