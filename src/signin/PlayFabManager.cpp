#include "signin/PlayFabManager.h"

#include <utility>

#include "accounts/MyPlayerData.h"
#include "accounts/ProfileWriter.h"
#include "accounts/StaticStrings.h"
#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "matchmaking/BackgroundKeepAlive.h"
#include "matchmaking/SeatEventGate.h"
#include "services/SocialSdk.h"
#include "services/net/AccountBackend.h"
#include "services/net/ChatConnection.h"
#include "services/net/WebBackend.h"
#include "signin/ConnectionLoss.h"
#include "signin/FriendInvitations.h"
#include "signin/RoomMatchmaker.h"
#include "signin/SessionSignIn.h"
#include "social/PhotonChatListener.h"
#include "state/GameManager.h"

namespace accounts {

namespace {
/// The live PlayFabManager of the device whose work runs now.
PlayFabManager*& current() { return engine::DeviceContext::Current().Screen<PlayFabManager>(); }
}  // namespace

void OnlineServices::Service() {
  if (realtime) realtime->Service();
  if (backend) backend->Service();
  if (web) web->Service();
  if (chat) chat->Service();
  if (gate) gate->Release();
  if (social) social->Service();
}

PlayFabManager* PlayFabManager::Current() { return current(); }

PlayFabManager::PlayFabManager(OnlineServices services)
    : online(services),
      signInFlow(std::make_unique<SessionSignIn>(*this)),
      roomFlow(std::make_unique<RoomMatchmaker>(*this)),
      invitationFlow(std::make_unique<FriendInvitations>(*this)),
      connectionLoss(std::make_unique<ConnectionLoss>(*this)) {}
PlayFabManager::~PlayFabManager() = default;

void PlayFabManager::Awake() {
  current() = this;
  gameObject()->DontDestroyOnLoad();
  if (online.realtime) {
    online.realtime->AddListener(this);
    gameObject()->AddComponent<matchmaking::BackgroundKeepAlive>(*online.realtime);
    // A manager made after a reconnect finds the client already in the lobby.
    isInMaster = online.realtime->IsConnected();
    isInLobby = online.realtime->InLobby();
  }
  auto& gm = state::GameManager::Instance();
  gm.realtime = online.gate ? static_cast<services::RealtimeClient*>(online.gate) : online.realtime;
  gm.profileBackend = online.backend;
  gm.friends = online.backend;
}

void PlayFabManager::Start() { SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong); }

void PlayFabManager::OnDestroy() {
  if (online.realtime) online.realtime->RemoveListener(this);
  if (current() == this) current() = nullptr;
}

ChatPresence* PlayFabManager::Presence() const { return invitationFlow->Presence(); }

// ---------------------------------------------------------------- sign-in (SessionSignIn)

void PlayFabManager::Login() { signInFlow->Login(); }
void PlayFabManager::LoginWithEmailAccount() { signInFlow->LoginWithEmailAccount(); }
void PlayFabManager::RegisterNewAccountWithID() { signInFlow->RegisterNewAccountWithID(); }
void PlayFabManager::resetPassword() { signInFlow->resetPassword(); }
void PlayFabManager::LoginWithFacebook() { signInFlow->LoginWithFacebook(); }
void PlayFabManager::LinkFacebookAccount() { signInFlow->LinkFacebookAccount(); }
void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  signInFlow->CheckIfFirstTitleLogin(id, fb);
}
void PlayFabManager::GetPhotonToken() { signInFlow->GetPhotonToken(); }
void PlayFabManager::OnPhotonAuthenticationSuccess(const std::string& token) {
  signInFlow->OnPhotonAuthenticationSuccess(token);
}
void PlayFabManager::getPlayerDataRequest() { signInFlow->getPlayerDataRequest(); }
void PlayFabManager::RegisterUserApi(const std::string& userName, const std::string& emailID,
                                     const std::string& passWord) {
  signInFlow->RegisterUserApi(userName, emailID, passWord);
}
void PlayFabManager::LoginApi(const std::string& email, const std::string& passWord) {
  signInFlow->LoginApi(email, passWord);
}
void PlayFabManager::setInitNewAccountData(bool fb) { signInFlow->setInitNewAccountData(fb); }
void PlayFabManager::OnPlayFabError(const std::string& message) { engine::Log::Info("Playfab Error: " + message); }

// ---------------------------------------------------------------- friends (FriendInvitations)

void PlayFabManager::GetPlayfabFriends() { invitationFlow->GetPlayfabFriends(); }
void PlayFabManager::challengeFriend(const std::string& id, std::int64_t stake, const std::string& room) {
  invitationFlow->challengeFriend(id, stake, room);
}
void PlayFabManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                      const std::string& channelName) {
  invitationFlow->OnPrivateMessage(sender, message, channelName);
}

// ---------------------------------------------------------------- rooms (RoomMatchmaker)

void PlayFabManager::JoinRoomAndStartGame() { roomFlow->JoinRoomAndStartGame(); }
void PlayFabManager::CreatePrivateRoom() { roomFlow->CreatePrivateRoom(); }
void PlayFabManager::PlayAgainstBots() { roomFlow->PlayAgainstBots(); }
bool PlayFabManager::CanPlayAgainstBots() const { return services().realtime && services().realtime->IsConnected(); }
void PlayFabManager::join() { roomFlow->join(); }

void PlayFabManager::LookupRoom(const std::string& code, RoomLookupAnswer answer) {
  if (!online.realtime || !online.realtime->IsConnected()) {
    if (answer) answer(std::nullopt, "Not connected to the game server. Check your connection and try again.");
    return;
  }
  lookupCode = code;
  lookupAnswer = std::move(answer);
  online.realtime->LookupRoom(code);
}

void PlayFabManager::OnRoomLookedUp(const ludo::protocol::realtime::RoomLookup& lookup) {
  if (lookup.name != lookupCode || !lookupAnswer) return;
  lookupCode.clear();
  std::exchange(lookupAnswer, nullptr)(lookup, std::string());
}
int PlayFabManager::GetFirstFreeSlot() const { return roomFlow->GetFirstFreeSlot(); }
void PlayFabManager::StartGameWithBots() { roomFlow->StartGameWithBots(); }
void PlayFabManager::LoadBots() { roomFlow->LoadBots(); }
void PlayFabManager::AddBots() { roomFlow->AddBots(); }
void PlayFabManager::AddBot(int i) { roomFlow->AddBot(i); }
void PlayFabManager::LoadGameScene() { roomFlow->LoadGameScene(); }
void PlayFabManager::FillOpponentSlot(int slot, const std::string& id, const services::UserData& record) {
  roomFlow->FillOpponentSlot(slot, id, record);
}

void PlayFabManager::WaitForNewPlayer() { roomFlow->WaitForNewPlayer(); }
void PlayFabManager::StartGameAfter(double seconds) { roomFlow->StartGameAfter(seconds); }
void PlayFabManager::startGameScene() { roomFlow->startGameScene(); }
void PlayFabManager::CancelStartWithBots() { roomFlow->CancelStartWithBots(); }
void PlayFabManager::CloseRoom() { roomFlow->CloseRoom(); }
void PlayFabManager::LeaveRoom() { roomFlow->LeaveRoom(); }
bool PlayFabManager::IsMasterClient() const { return roomFlow->IsMasterClient(); }
int PlayFabManager::RoomPlayerCount() const { return roomFlow->RoomPlayerCount(); }
void PlayFabManager::RaiseRoomEvent(uint8_t code, const services::EventContent& content) {
  roomFlow->RaiseRoomEvent(code, content);
}
void PlayFabManager::SetKeepAliveInBackground(double seconds) {
  if (online.realtime) online.realtime->SetKeepAliveInBackground(seconds);
  // Already in the background (a search became a match there): the new time counts from now.
  if (auto* keepAlive = gameObject() ? gameObject()->GetComponent<matchmaking::BackgroundKeepAlive>() : nullptr)
    keepAlive->Rearm();
}

// ---------------------------------------------------------------- realtime callbacks

void PlayFabManager::OnConnectedToMaster() {
  isInMaster = true;
  online.realtime->JoinLobby();
  // An accepted invitation that first had to leave the room waited for this to join.
  if (auto* invitation = state::GameManager::Instance().invitationDialog) invitation->OnConnectedToMaster();
}

void PlayFabManager::OnJoinedLobby() { isInLobby = true; }

void PlayFabManager::OnLeftLobby() {
  isInLobby = false;
  isInMaster = false;
}

void PlayFabManager::OnCreatedRoom() { roomFlow->OnCreatedRoom(); }
void PlayFabManager::OnCreateRoomFailed(int code, const std::string& message) {
  roomFlow->OnCreateRoomFailed(code, message);
}
void PlayFabManager::OnJoinedRoom() { roomFlow->OnJoinedRoom(); }
void PlayFabManager::OnJoinRoomFailed(int code, const std::string& message) {
  roomFlow->OnJoinRoomFailed(code, message);
}
void PlayFabManager::OnJoinRandomFailed(int code, const std::string& message) {
  roomFlow->OnJoinRandomFailed(code, message);
}
void PlayFabManager::OnPlayerEnteredRoom(const services::net::RoomMember& player) {
  roomFlow->OnPlayerEnteredRoom(player);
}
void PlayFabManager::OnPlayerLeftRoom(const services::net::RoomMember& player) { roomFlow->OnPlayerLeftRoom(player); }
void PlayFabManager::OnMasterClientSwitched(const services::net::RoomMember& newMaster) {
  roomFlow->OnMasterClientSwitched(newMaster);
}
void PlayFabManager::OnLeftRoom() { roomFlow->OnLeftRoom(); }
void PlayFabManager::OnRoomPropertiesUpdate(const services::net::Properties&) {
  engine::Log::Info("Room properties updated");
}
void PlayFabManager::OnSeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats) { roomFlow->OnSeatsFixed(seats); }
void PlayFabManager::OnMatchSeeds(const ludo::protocol::realtime::MatchSeeds& seeds) { roomFlow->OnMatchSeeds(seeds); }
void PlayFabManager::OnMatchReveal(const ludo::protocol::realtime::MatchReveal& reveal) {
  roomFlow->OnMatchReveal(reveal);
}
void PlayFabManager::OnMatchSettled(const ludo::protocol::realtime::MatchSettled& settled) {
  roomFlow->OnMatchSettled(settled);
}
void PlayFabManager::OnServerNotice(const ludo::protocol::realtime::ServerNotice& notice) {
  roomFlow->OnServerNotice(notice);
}
void PlayFabManager::OnOwnEvent(int code, const services::EventContent& content) {
  roomFlow->OnOwnEvent(code, content);
}
void PlayFabManager::OnRequestRefused(const std::string& op, int code, const std::string& message) {
  if (op == ludo::protocol::realtime::LookupRoom::kOp) {
    lookupCode.clear();
    if (auto answer = std::exchange(lookupAnswer, nullptr))
      answer(std::nullopt, "The room could not be looked up: " + message + ".");
    return;
  }
  roomFlow->OnRequestRefused(op, code, message);
}
void PlayFabManager::OnSeatHeld(const ludo::protocol::realtime::SeatHeld& held) { roomFlow->OnSeatHeld(held); }
void PlayFabManager::OnSeatLost(const ludo::protocol::realtime::SeatLost& lost) { roomFlow->OnSeatLost(lost); }
void PlayFabManager::OnSeatAway(const ludo::protocol::realtime::SeatAway& away) { roomFlow->OnSeatAway(away); }
void PlayFabManager::OnMatchSnapshot(const ludo::protocol::realtime::MatchSnapshot& snapshot) {
  roomFlow->OnMatchSnapshot(snapshot);
}
const matchmaking::RefereedMatch* PlayFabManager::refereedMatch() const { return roomFlow->refereedMatch(); }
void PlayFabManager::OnEvent(int code, const services::EventContent& content, int senderActor) {
  roomFlow->OnEvent(code, content, senderActor);
}
void PlayFabManager::OnDisconnected(const std::string& cause) { connectionLoss->OnDisconnected(cause); }
void PlayFabManager::OnConnectionInterrupted() { roomFlow->OnConnectionInterrupted(); }
void PlayFabManager::OnConnectionRestored(bool rejoined) { roomFlow->OnConnectionRestored(rejoined); }

// ---------------------------------------------------------------- connection (ConnectionLoss)

void PlayFabManager::DisconnecteFromPhoton() { connectionLoss->DisconnecteFromPhoton(); }
void PlayFabManager::switchUser() { connectionLoss->switchUser(); }

void PlayFabManager::destroy() {
  if (online.realtime) online.realtime->RemoveListener(this);
  CancelInvoke();
  engine().Destroy(gameObject());
}

}  // namespace accounts
