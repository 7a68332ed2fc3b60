// What one side encodes, the other decodes to the same values.
#include <gtest/gtest.h>

#include <typeinfo>
#include <utility>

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

// Every message kind of every protocol, walked from the protocols' own lists of kinds (the
// request and server-message variants, the backend's and web backend's body lists). A kind added
// to a list without a sample here does not compile. Each sample fills every member with a value
// other than its default, so a member that one side forgets to write or read shows up as a
// difference between the text sent and the text of what was decoded.

namespace rt = realtime;
namespace be = backend;
namespace web = webapi;

const Properties kProps = {{"m", std::string("QuickFourPlayer50")}, {"pc", 100}, {"bt", std::string("6,1;3,2")}};
rt::RoomOptions Options() { return {3, false, false, kProps, {"m", "pc"}}; }
rt::PlayerInfo Player() { return {2, "BBBB", "BBBB", true}; }

// Realtime requests.
void Fill(rt::Auth& m) { m = {"tok", "user", "UID", std::string(64, 'k'), rt::kProtocolVersion, "r-1"}; }
void Fill(rt::JoinLobby&) {}
void Fill(rt::LeaveLobby&) {}
void Fill(rt::JoinRandomOrCreate& m) { m = {kProps, 4, rt::MatchMode::RandomMatching, "04711234", Options()}; }
void Fill(rt::CreateRoom& m) { m = {"04711234", Options()}; }
void Fill(rt::JoinRoom& m) { m.name = "04711234"; }
void Fill(rt::RejoinRoom& m) { m.name = "04711234"; }
void Fill(rt::LeaveRoom& m) { m.inactive = true; }
void Fill(rt::RaiseEvent& m) { m = {51, EventContent::Text("2;1;6"), false}; }
void Fill(rt::SetRoomFlags& m) { m = {false, true}; }
void Fill(rt::SetRoomProps& m) { m.props = kProps; }
void Fill(rt::Ping& m) { m.t = 1234567890123; }
void Fill(rt::ContributeSeed& m) { m = {"r-1-abc", std::string(64, 'e')}; }
void Fill(rt::ResyncMatch& m) { m.matchId = "r-1-abc"; }
void Fill(rt::LookupRoom& m) { m.name = "04711234"; }
// Realtime server messages.
void Fill(rt::AuthOk& m) { m = {"UID", "UID", 20000}; }
void Fill(rt::ErrorMessage& m) { m = {ErrorCode::WrongState, "leave the room first", "joinRoom"}; }
void Fill(rt::JoinedLobby&) {}
void Fill(rt::LeftLobby&) {}
void Fill(rt::CreatedRoom& m) { m.name = "04711234"; }
void Fill(rt::JoinedRoom& m) {
  m.room = {"04711234", false, false, 4, kProps, {"m"}, 2, {{1, "AAAA", "AAAA", false}, Player()}};
  m.actor = 2;
}
void Fill(rt::PlayerEntered& m) { m.player = Player(); }
void Fill(rt::PlayerLeft& m) { m = {2, "BBBB", true, "idle"}; }
void Fill(rt::MasterChanged& m) { m = {2, "BBBB"}; }
void Fill(rt::RoomFlags& m) { m = {false, false}; }
void Fill(rt::RoomProps& m) { m.props = kProps; }
void Fill(rt::Event& m) { m = {172, EventContent::Int(3), 2}; }
void Fill(rt::LeftRoom&) {}
void Fill(rt::Pong& m) { m.t = 42; }
void Fill(rt::Disconnected& m) { m.cause = "ClientTimeout"; }
void Fill(rt::SeatsFixed& m) {
  m = {"r-1-abc", {{1, "AAAA", "", -1, false}, {0, "_BOT0", "Guest123456", 14, true}}, 1, std::string(64, 'c')};
}
void Fill(rt::MatchSeeds& m) { m = {"r-1-abc", {std::string(64, '1'), std::string(64, '2')}}; }
void Fill(rt::MatchReveal& m) {
  m = {"r-1-abc", std::string(64, 's'), {"_BOT0", "AAAA"}, {"r:0:6", "m:0:1:6"}, "pending"};
}
void Fill(rt::MatchSettled& m) { m = {"r-1-abc", "refused", 0, 1200, "the server stopped"}; }
void Fill(rt::ServerNotice& m) { m = {"draining", "This server is restarting: your match will finish first"}; }
void Fill(rt::SeatAway& m) { m = {"r1-abc", 1, true, 59000}; }
void Fill(rt::SeatHeld& m) { m = {"04711234", "r1-abc", 1, 42000}; }
void Fill(rt::SeatLost& m) { m = {"04711234", "r1-abc", "away", 2, 2, 100, 0}; }
void Fill(rt::MoveToNode& m) { m = {"04711234", "10.0.0.2:7350", "tok", true, "rejoinRoom", "n2"}; }
void Fill(rt::RoomLookup& m) { m = {"04711234", rt::RoomLookupStatus::Full, 50, 3, 4}; }
void Fill(rt::MatchSnapshot& m) {
  m = {"r1-abc",
       "0=BBBB:-1,-1,5,56|1=_BOT1:-1,-1,-1,-1",
       1,
       "choose",
       6,
       1500,
       {"CCCC"},
       {"0:0:6"},
       {"r:0:6", "m:0:2:6"}};
}
// Chat requests and server messages.
void Fill(chat::Auth& m) { m = {"tok", "user", "UID", "1.2"}; }
void Fill(chat::Subscribe& m) { m.channels = {"invitationsChannel", "b"}; }
void Fill(chat::Unsubscribe& m) { m.channels = {"invitationsChannel"}; }
void Fill(chat::Publish& m) { m = {"invitationsChannel", "hello"}; }
void Fill(chat::SetStatus& m) { m = {6, "playing"}; }
void Fill(chat::AddFriends& m) { m.ids = {"F1", "F2"}; }
void Fill(chat::RemoveFriends& m) { m.ids = {"F1"}; }
void Fill(chat::SendPrivate& m) { m = {"F1", "12345678;Ann"}; }
void Fill(chat::Ping& m) { m.t = 7; }
void Fill(chat::Connected& m) { m = {"UID", 20000}; }
void Fill(chat::Subscribed& m) { m.channels = {"invitationsChannel"}; }
void Fill(chat::Unsubscribed& m) { m.channels = {"invitationsChannel"}; }
void Fill(chat::ChannelMessage& m) { m = {"invitationsChannel", "F1", "hello"}; }
void Fill(chat::StatusUpdate& m) { m = {"F1", 2, true, "hi"}; }
void Fill(chat::FriendsAdded& m) { m = {{"F1"}, {"X"}}; }
void Fill(chat::PrivateMessage& m) { m = {"F1", "F2", "12345678;Ann", "F1:F2"}; }
void Fill(chat::ErrorMessage& m) { m = {ErrorCode::NotAuthenticated, "sign in first", "subscribe"}; }
void Fill(chat::Pong& m) { m.t = 9; }
void Fill(chat::Disconnected& m) { m.cause = "ServerShutdown"; }
// Backend bodies.
void Fill(be::LoginWithCustomIDRequest& m) { m = {"title", "guest-0123456789", true}; }
void Fill(be::LoginWithEmailAddressRequest& m) { m = {"title", "ann@example.com", "secret1"}; }
void Fill(be::RegisterPlayFabUserRequest& m) { m = {"title", "ann@example.com", "secret1", true}; }
void Fill(be::LoginWithFacebookRequest& m) { m = {"title", "fb-token", true}; }
void Fill(be::LinkFacebookAccountRequest& m) { m = {"fb-token", true}; }
void Fill(be::SendAccountRecoveryEmailRequest& m) { m = {"title", "ann@example.com"}; }
void Fill(be::GetUserDataRequest& m) { m.playFabId = "ABCD"; }
void Fill(be::UpdateUserDataRequest& m) { m = {"ABCD", {{"Coins", "12"}}, be::Permission::Public, {"Old"}}; }
void Fill(be::UpdateUserTitleDisplayNameRequest& m) { m.displayName = "Ann"; }
void Fill(be::GetPhotonAuthenticationTokenRequest& m) { m.photonApplicationId = "app"; }
void Fill(be::GetFriendsListRequest& m) { m.includeFacebookFriends = true; }
void Fill(be::FriendRequest& m) { m.friendPlayFabId = "F1"; }
void Fill(be::LoginResult& m) { m = {"ABCD", true, "ticket"}; }
void Fill(be::UserDataResult& m) {
  m = {"ABCD", {{"Chats", {";'3';'0'", "2026-12-23T07:00:00.000Z", be::Permission::Private}}}};
}
void Fill(be::DisplayNameResult& m) { m.displayName = "Ann"; }
void Fill(be::PhotonTokenResult& m) { m.photonCustomAuthenticationToken = "tok"; }
void Fill(be::FriendsListResult& m) { m.friends = {{"F1", "F1", ""}, {"F2", "Bob", "10001"}}; }
// Web backend bodies.
void Fill(web::RegisterData& m) { m = {"Ann", "ann@example.com", "secret1", false}; }
void Fill(web::LoginData& m) { m = {"ann@example.com", "secret1"}; }
void Fill(web::TokenAnswer& m) { m.token = "bearer"; }
void Fill(web::ReedeemData& m) {
  m = {57, "Ann", "P", 2, 2500, "03001234567", "easyPaise", "easyPaise", "T", "2026-12-23T07:00:00Z", "Pending", "d"};
}
void Fill(web::RedemptionAnswer& m) { m = {57, "Rejected", 2500, "wrong number"}; }

template <class T>
T Sample() {
  T m;
  Fill(m);
  return m;
}

/// Encodes a sample of every kind of `Variant`, decodes it, and checks it comes back as sent.
template <class Variant, class Encode, class Decode>
int RoundTripEveryKind(Encode encode, Decode decode) {
  int kinds = 0;
  auto one = [&]<class T>(T sample) {
    ++kinds;
    SCOPED_TRACE(std::string(T::kOp));
    const std::string sent = encode(Variant{sample});
    auto back = decode(sent);
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << sent;
    ASSERT_TRUE(std::holds_alternative<T>(*back)) << "decoded as another kind: " << sent;
    EXPECT_EQ(encode(*back), sent);
    const std::string empty = encode(Variant{T{}});
    if (empty != R"({"op":")" + std::string(T::kOp) + R"("})") {
      EXPECT_NE(empty, sent) << "the sample leaves every member at its default";
    }
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) { (one(Sample<std::variant_alternative_t<I, Variant>>()), ...); }
  (std::make_index_sequence<std::variant_size_v<Variant>>());
  return kinds;
}

/// The same for bodies without an "op" (backend, web backend).
template <class Tuple, class Encode, class Decode>
void RoundTripEveryBody(Encode encode, Decode decode) {
  auto one = [&]<class T>(T sample) {
    SCOPED_TRACE(typeid(T).name());
    const std::string sent = encode(sample);
    auto back = decode(sample, sent);
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << sent;
    EXPECT_EQ(encode(*back), sent);
    EXPECT_NE(encode(T{}), sent) << "the sample leaves every member at its default";
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) { (one(Sample<std::tuple_element_t<I, Tuple>>()), ...); }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

TEST(ProtocolRoundTripTest, EveryRealtimeMessageKindComesBackAsSent) {
  int requests = RoundTripEveryKind<rt::Request>([](const rt::Request& m) { return rt::Encode(m); },
                                                 [](const std::string& t) { return rt::DecodeRequest(t); });
  int answers = RoundTripEveryKind<rt::ServerMessage>([](const rt::ServerMessage& m) { return rt::Encode(m); },
                                                      [](const std::string& t) { return rt::DecodeServerMessage(t); });
  EXPECT_EQ(requests + answers, 41);  // the kinds the protocol document lists
}

TEST(ProtocolRoundTripTest, EveryChatMessageKindComesBackAsSent) {
  int requests = RoundTripEveryKind<chat::Request>([](const chat::Request& m) { return chat::Encode(m); },
                                                   [](const std::string& t) { return chat::DecodeRequest(t); });
  int answers =
      RoundTripEveryKind<chat::ServerMessage>([](const chat::ServerMessage& m) { return chat::Encode(m); },
                                              [](const std::string& t) { return chat::DecodeServerMessage(t); });
  EXPECT_EQ(requests + answers, 19);
}

TEST(ProtocolRoundTripTest, EveryBackendAndWebBackendBodyComesBackAsSent) {
  RoundTripEveryBody<be::Bodies>([](const auto& m) { return be::EncodeBody(m); },
                                 []<class T>(const T&, const std::string& t) { return be::DecodeBody<T>(t); });
  RoundTripEveryBody<web::Bodies>([](const auto& m) { return web::EncodeBody(m); },
                                  []<class T>(const T&, const std::string& t) { return web::DecodeBody<T>(t); });
}

TEST(ProtocolRoundTripTest, ABackendFailureEnvelopeKeepsItsCode) {
  auto env = backend::ReadEnvelope(backend::FailureEnvelope({ErrorCode::NotOwner, "no"}));
  ASSERT_FALSE(env.ok());
  EXPECT_EQ(env.error().code, ErrorCode::NotOwner);
}

}  // namespace
}  // namespace ludo::protocol
