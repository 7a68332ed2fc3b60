#pragma once
// One sample of every message kind of every protocol, each member set to a value other than its
// default: the round-trip and the wire-text tests both walk them.
#include "protocol/BackendMessages.h"
#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/VideoRewardMessages.h"
#include "protocol/WalletMessages.h"
#include "protocol/WebApiMessages.h"

namespace ludo::protocol::samples {

namespace rt = realtime;
namespace be = backend;
namespace web = webapi;

inline const Properties kProps = {{"m", std::string("QuickFourPlayer50")}, {"pc", 100}, {"bt", std::string("6,1;3,2")}};
inline rt::RoomOptions Options() { return {3, false, false, kProps, {"m", "pc"}}; }
inline rt::PlayerInfo Player() { return {2, "BBBB", "BBBB", true}; }

// Realtime requests.
inline void Fill(rt::Auth& m) { m = {"tok", "user", "UID", std::string(64, 'k'), rt::kProtocolVersion, "r-1"}; }
inline void Fill(rt::JoinLobby&) {}
inline void Fill(rt::LeaveLobby&) {}
inline void Fill(rt::JoinRandomOrCreate& m) { m = {kProps, 4, rt::MatchMode::RandomMatching, "04711234", Options()}; }
inline void Fill(rt::CreateRoom& m) { m = {"04711234", Options()}; }
inline void Fill(rt::JoinRoom& m) { m.name = "04711234"; }
inline void Fill(rt::RejoinRoom& m) { m.name = "04711234"; }
inline void Fill(rt::LeaveRoom& m) { m.inactive = true; }
inline void Fill(rt::RaiseEvent& m) { m = {51, EventContent::Text("2;1;6"), false}; }
inline void Fill(rt::SetRoomFlags& m) { m = {false, true}; }
inline void Fill(rt::SetRoomProps& m) { m.props = kProps; }
inline void Fill(rt::Ping& m) { m.t = 1234567890123; }
inline void Fill(rt::ContributeSeed& m) { m = {"r-1-abc", std::string(64, 'e')}; }
inline void Fill(rt::ResyncMatch& m) { m.matchId = "r-1-abc"; }
inline void Fill(rt::LookupRoom& m) { m.name = "04711234"; }
// Realtime server messages.
inline void Fill(rt::AuthOk& m) { m = {"UID", "UID", 20000}; }
inline void Fill(rt::ErrorMessage& m) { m = {ErrorCode::WrongState, "leave the room first", "joinRoom"}; }
inline void Fill(rt::JoinedLobby&) {}
inline void Fill(rt::LeftLobby&) {}
inline void Fill(rt::CreatedRoom& m) { m.name = "04711234"; }
inline void Fill(rt::JoinedRoom& m) {
  m.room = {"04711234", false, false, 4, kProps, {"m"}, 2, {{1, "AAAA", "AAAA", false}, Player()}};
  m.actor = 2;
}
inline void Fill(rt::PlayerEntered& m) { m.player = Player(); }
inline void Fill(rt::PlayerLeft& m) { m = {2, "BBBB", true, "idle"}; }
inline void Fill(rt::MasterChanged& m) { m = {2, "BBBB"}; }
inline void Fill(rt::RoomFlags& m) { m = {false, false}; }
inline void Fill(rt::RoomProps& m) { m.props = kProps; }
inline void Fill(rt::Event& m) { m = {172, EventContent::Int(3), 2}; }
inline void Fill(rt::LeftRoom&) {}
inline void Fill(rt::Pong& m) { m.t = 42; }
inline void Fill(rt::Disconnected& m) { m.cause = "ClientTimeout"; }
inline void Fill(rt::SeatsFixed& m) {
  m = {"r-1-abc", {{1, "AAAA", "", -1, false}, {0, "_BOT0", "Guest123456", 14, true}}, 1, std::string(64, 'c')};
}
inline void Fill(rt::MatchSeeds& m) { m = {"r-1-abc", {std::string(64, '1'), std::string(64, '2')}}; }
inline void Fill(rt::MatchReveal& m) {
  m = {"r-1-abc", std::string(64, 's'), {"_BOT0", "AAAA"}, {"r:0:6", "m:0:1:6"}, "pending"};
}
inline void Fill(rt::MatchSettled& m) { m = {"r-1-abc", "refused", 0, 1200, "the server stopped"}; }
inline void Fill(rt::ServerNotice& m) { m = {"draining", "This server is restarting: your match will finish first"}; }
inline void Fill(rt::SeatAway& m) { m = {"r1-abc", 1, true, 59000}; }
inline void Fill(rt::SeatHeld& m) { m = {"04711234", "r1-abc", 1, 42000}; }
inline void Fill(rt::SeatLost& m) { m = {"04711234", "r1-abc", "away", 2, 2, 100, 0}; }
inline void Fill(rt::MoveToNode& m) { m = {"04711234", "10.0.0.2:7350", "tok", true, "rejoinRoom", "n2"}; }
inline void Fill(rt::RoomLookup& m) { m = {"04711234", rt::RoomLookupStatus::Full, 50, 3, 4}; }
inline void Fill(rt::MatchSnapshot& m) {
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
inline void Fill(chat::Auth& m) { m = {"tok", "user", "UID", "1.2"}; }
inline void Fill(chat::Subscribe& m) { m.channels = {"invitationsChannel", "b"}; }
inline void Fill(chat::Unsubscribe& m) { m.channels = {"invitationsChannel"}; }
inline void Fill(chat::Publish& m) { m = {"invitationsChannel", "hello"}; }
inline void Fill(chat::SetStatus& m) { m = {6, "playing"}; }
inline void Fill(chat::AddFriends& m) { m.ids = {"F1", "F2"}; }
inline void Fill(chat::RemoveFriends& m) { m.ids = {"F1"}; }
inline void Fill(chat::SendPrivate& m) { m = {"F1", "12345678;Ann"}; }
inline void Fill(chat::Ping& m) { m.t = 7; }
inline void Fill(chat::Connected& m) { m = {"UID", 20000}; }
inline void Fill(chat::Subscribed& m) { m.channels = {"invitationsChannel"}; }
inline void Fill(chat::Unsubscribed& m) { m.channels = {"invitationsChannel"}; }
inline void Fill(chat::ChannelMessage& m) { m = {"invitationsChannel", "F1", "hello"}; }
inline void Fill(chat::StatusUpdate& m) { m = {"F1", 2, true, "hi"}; }
inline void Fill(chat::FriendsAdded& m) { m = {{"F1"}, {"X"}}; }
inline void Fill(chat::PrivateMessage& m) { m = {"F1", "F2", "12345678;Ann", "F1:F2"}; }
inline void Fill(chat::ErrorMessage& m) { m = {ErrorCode::NotAuthenticated, "sign in first", "subscribe"}; }
inline void Fill(chat::Pong& m) { m.t = 9; }
inline void Fill(chat::Disconnected& m) { m.cause = "ServerShutdown"; }
// Backend bodies.
inline void Fill(be::LoginWithCustomIDRequest& m) { m = {"title", "guest-0123456789", true}; }
inline void Fill(be::LoginWithEmailAddressRequest& m) { m = {"title", "ann@example.com", "secret1"}; }
inline void Fill(be::RegisterPlayFabUserRequest& m) { m = {"title", "ann@example.com", "secret1", true}; }
inline void Fill(be::LoginWithFacebookRequest& m) { m = {"title", "fb-token", true}; }
inline void Fill(be::LinkFacebookAccountRequest& m) { m = {"fb-token", true}; }
inline void Fill(be::SendAccountRecoveryEmailRequest& m) { m = {"title", "ann@example.com"}; }
inline void Fill(be::GetUserDataRequest& m) { m.playFabId = "ABCD"; }
inline void Fill(be::UpdateUserDataRequest& m) { m = {"ABCD", {{"Coins", "12"}}, be::Permission::Public, {"Old"}}; }
inline void Fill(be::UpdateUserTitleDisplayNameRequest& m) { m.displayName = "Ann"; }
inline void Fill(be::GetPhotonAuthenticationTokenRequest& m) { m.photonApplicationId = "app"; }
inline void Fill(be::GetFriendsListRequest& m) { m.includeFacebookFriends = true; }
inline void Fill(be::FriendRequest& m) { m.friendPlayFabId = "F1"; }
inline void Fill(be::LoginResult& m) { m = {"ABCD", true, "ticket"}; }
inline void Fill(be::UserDataResult& m) {
  m = {"ABCD", {{"Chats", {";'3';'0'", "2026-12-23T07:00:00.000Z", be::Permission::Private}}}};
}
inline void Fill(be::DisplayNameResult& m) { m.displayName = "Ann"; }
inline void Fill(be::PhotonTokenResult& m) { m.photonCustomAuthenticationToken = "tok"; }
inline void Fill(be::FriendsListResult& m) { m.friends = {{"F1", "F1", ""}, {"F2", "Bob", "10001"}}; }
// Web backend bodies.
inline void Fill(web::RegisterData& m) { m = {"Ann", "ann@example.com", "secret1", false}; }
inline void Fill(web::LoginData& m) { m = {"ann@example.com", "secret1"}; }
inline void Fill(web::TokenAnswer& m) { m.token = "bearer"; }
inline void Fill(web::ReedeemData& m) {
  m = {57, "Ann", "P", 2, 2500, "03001234567", "easyPaise", "easyPaise", "T", "2026-12-23T07:00:00Z", "Pending", "d"};
}
inline void Fill(web::RedemptionAnswer& m) { m = {57, "Rejected", 2500, "wrong number"}; }

// Wallet and rewarded-video bodies.
inline void Fill(wallet::SpinRequest& m) { m = {"req-1", true}; }
inline void Fill(wallet::SpinResult& m) { m = {3, 250, true, 1200, "638712345678901234"}; }
inline void Fill(wallet::BuyPackRequest& m) { m = {"req-2", "Emoji", 2}; }
inline void Fill(wallet::BuyPackResult& m) { m = {900, "Emoji", ";'1';'1';'0'"}; }
inline void Fill(wallet::PurchaseRequest& m) { m.productId = "coins_1000"; }
inline void Fill(wallet::PurchaseResult& m) { m = {"receipt", "tx-1", false}; }
inline void Fill(wallet::RedeemReceiptRequest& m) { m.receipt = "receipt"; }
inline void Fill(wallet::RedeemReceiptResult& m) { m = {2200, 1000, "coins_1000", false}; }
inline void Fill(wallet::WebTokenRequest& m) { m.name = "Ann"; }
inline void Fill(video::Confirmation& m) { m.confirmation = "signed"; }
inline void Fill(video::ClaimResult& m) { m = {1202, 2, 4}; }

template <class T>
T Sample() {
  T m;
  Fill(m);
  return m;
}

}  // namespace ludo::protocol::samples
