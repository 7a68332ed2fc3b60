#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "matchmaking/RoomHost.h"
#include "services/UserData.h"
#include "services/net/AccountBackend.h"
#include "services/net/RealtimeRooms.h"
#include "signin/OnlineServices.h"

namespace accounts {

class ChatPresence;
class ConnectionLoss;
class FriendInvitations;
class RoomMatchmaker;
class SessionSignIn;

/// The session manager: signs the player in (guest, e-mail, registration, password reset), opens
/// the realtime and chat connections with the backend's token, loads the profile, puts the player
/// into rooms, fills them with bots, starts the match on every device of a room, and returns to
/// the sign-in scene when the realtime connection drops. Lives from the first scene until sign-out
/// or connection loss, on the object named "PlayFabManager".
///
/// It holds the session's state and keeps the operations' names; the flows themselves are classes
/// of their own that it owns and forwards to: SessionSignIn (sign-in and the profile load),
/// RoomMatchmaker (rooms and bots), FriendInvitations (chat, friends and invitations) and
/// ConnectionLoss. Every service answer any of them waits for is guarded by this component's life
/// (Component::Guard), so an answer that arrives after the manager was destroyed is dropped.
}  // namespace accounts
namespace matchmaking {
class RefereedMatch;
}
namespace accounts {

class PlayFabManager : public engine::Component, public services::net::RealtimeListener, public matchmaking::RoomHost {
 public:
  static constexpr const char* kObjectName = "PlayFabManager";
  /// The live manager, or nullptr.
  static PlayFabManager* Current();

  explicit PlayFabManager(OnlineServices services);
  ~PlayFabManager() override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // --- sign-in ---
  /// Guest sign-in with this device's custom id.
  void Login();
  /// E-mail sign-in: the stored credentials first, else the dialog's fields.
  void LoginWithEmailAccount();
  /// E-mail registration from the register dialog.
  void RegisterNewAccountWithID();
  /// Sends the recovery e-mail for the address in the reset dialog.
  void resetPassword();
  /// Signs in with the social SDK's current access token (a new account when none is linked).
  void LoginWithFacebook();
  /// Links the social SDK's current identity to the signed-in account, with the link reward.
  void LinkFacebookAccount();

  // --- friends ---
  /// Opens the friends screen with the friends list fetched anew (the menu's friends button).
  void GetPlayfabFriends();
  /// Invites the player with that id to a private room: `message` is "STAKE;ROOM".
  void challengeFriend(const std::string& id, std::int64_t stake, const std::string& room);
  /// A private message from the chat service: an invitation opens the menu's invitation dialog.
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string& channelName);
  /// Writes the initial record for an account that has none.
  void CheckIfFirstTitleLogin(const std::string& id, bool fb);
  void GetPhotonToken();
  void OnPhotonAuthenticationSuccess(const std::string& token);
  void getPlayerDataRequest();
  /// The web backend account of this game account, not awaited; its token goes to the secure store.
  void RegisterUserApi(const std::string& userName, const std::string& emailID, const std::string& passWord);
  /// The web backend's bearer token of the coin redemption calls, from the signed-in session.
  void LoginApi(const std::string& email, const std::string& passWord);
  void OnPlayFabError(const std::string& message);
  /// Writes the game's part of a new account's record (the server writes coins and counters).
  void setInitNewAccountData(bool fb);

  // --- rooms ---
  /// Random match for the chosen table (mode, type and stake).
  void JoinRoomAndStartGame();
  /// A new private room with an eight-digit code.
  void CreatePrivateRoom();
  /// The server's table of this player and bots for the chosen table (mode, type and stake): a
  /// room of its own that no search, code or invitation finds, refereed and staked as any table.
  void PlayAgainstBots();
  /// Whether the server is at hand for a table against bots (connected to the realtime service).
  bool CanPlayAgainstBots() const;
  /// Joins the room named `roomname` (a private room's code).
  void join();
  /// The server's answer about a room code (its stake, whether a seat is left), or nothing and
  /// what kept it from being asked.
  using RoomLookupAnswer =
      std::function<void(const std::optional<ludo::protocol::realtime::RoomLookup>& lookup, const std::string& error)>;
  /// Asks what `code` leads to before any seat is taken. One question at a time: a newer one
  /// replaces an unanswered one, whose answer is then dropped.
  void LookupRoom(const std::string& code, RoomLookupAnswer answer);
  int GetFirstFreeSlot() const;
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  void AddBot(int i);
  void LoadGameScene();

  // --- connection ---
  void DisconnecteFromPhoton();
  /// Back to the sign-in scene with the automatic sign-in (lost connection).
  void switchUser();
  /// Removes the manager at once.
  void destroy();

  // --- RoomHost ---
  void WaitForNewPlayer() override;
  void StartGameAfter(double seconds) override;
  void startGameScene() override;
  void CancelStartWithBots() override;
  void CloseRoom() override;
  void LeaveRoom() override;
  bool IsMasterClient() const override;
  int RoomPlayerCount() const override;
  void SetKeepAliveInBackground(double seconds) override;
  void SetImReady(bool ready) override { imReady = ready; }
  void RaiseRoomEvent(uint8_t code, const services::EventContent& content) override;

  // --- realtime callbacks ---
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnPlayerEnteredRoom(const services::net::RoomMember& player) override;
  void OnPlayerLeftRoom(const services::net::RoomMember& player) override;
  void OnMasterClientSwitched(const services::net::RoomMember& newMaster) override;
  void OnLeftRoom() override;
  void OnRoomPropertiesUpdate(const services::net::Properties& changed) override;
  void OnDisconnected(const std::string& cause) override;
  void OnConnectionInterrupted() override;
  void OnConnectionRestored(bool rejoined) override;
  void OnEvent(int code, const services::EventContent& content, int senderActor) override;
  void OnSeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats) override;
  void OnMatchSeeds(const ludo::protocol::realtime::MatchSeeds& seeds) override;
  void OnMatchReveal(const ludo::protocol::realtime::MatchReveal& reveal) override;
  void OnMatchSettled(const ludo::protocol::realtime::MatchSettled& settled) override;
  void OnServerNotice(const ludo::protocol::realtime::ServerNotice& notice) override;
  void OnOwnEvent(int code, const services::EventContent& content) override;
  void OnRequestRefused(const std::string& op, int code, const std::string& message) override;
  void OnSeatHeld(const ludo::protocol::realtime::SeatHeld& held) override;
  void OnSeatLost(const ludo::protocol::realtime::SeatLost& lost) override;
  void OnRoomLookedUp(const ludo::protocol::realtime::RoomLookup& lookup) override;
  void OnSeatAway(const ludo::protocol::realtime::SeatAway& away) override;
  void OnMatchSnapshot(const ludo::protocol::realtime::MatchSnapshot& snapshot) override;
  /// The fair dice of the running refereed match (nullptr before the first one).
  const matchmaking::RefereedMatch* refereedMatch() const;

  /// Fills an opponent slot from that player's record (name and avatar) and reports it joined.
  void FillOpponentSlot(int slot, const std::string& id, const services::UserData& record);

  std::string PlayFabId;
  /// Coin redemption ids the web backend accepted in this session, by player (the redemption
  /// screen's; kept here because the screen goes with its menu while the session stays).
  std::shared_ptr<std::map<std::string, int>> redemptionIds = std::make_shared<std::map<std::string, int>>();
  std::string authToken;
  std::string roomname;
  /// The code asked about with LookupRoom and whom to tell.
  std::string lookupCode;
  RoomLookupAnswer lookupAnswer;
  bool isInMaster = false;
  bool isInLobby = false;
  bool imReady = false;
  bool roomOwner = false;
  /// Set once the profile is loaded and the menu was requested.
  bool menuRequested = false;
  /// The realtime application id sent with the token request (a setting).
  std::string PhotonAppID = "ludo-vorlo";
  /// Seconds between retries of the remembered sign-in while the service cannot be reached.
  double signInRetrySeconds = 2.0;
  /// The retry interval, and for how long it applies, after the realtime link went silent (the
  /// link is likely to come back any moment: a tunnel, a lift, a Wi-Fi hand-over).
  double silentLinkRetrySeconds = 0.5;
  double silentLinkRetryForSeconds = 60.0;

  const OnlineServices& services() const { return online; }
  /// The chat presence of this run (nullptr before the chat connection).
  ChatPresence* Presence() const;

  SessionSignIn& signIn() { return *signInFlow; }
  RoomMatchmaker& rooms() { return *roomFlow; }
  FriendInvitations& invitations() { return *invitationFlow; }

 private:
  OnlineServices online;
  std::unique_ptr<SessionSignIn> signInFlow;
  std::unique_ptr<RoomMatchmaker> roomFlow;
  std::unique_ptr<FriendInvitations> invitationFlow;
  std::unique_ptr<ConnectionLoss> connectionLoss;
};

}  // namespace accounts
