#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/net/NetIo.h"
#include "services/net/RealtimeRooms.h"

namespace services::net {

/// Where the realtime client's connection is. `RealtimeNetClient::Become` is the one place it
/// changes, along the moves `RealtimeNetClient::Allows` lists; every server message is handled
/// by what the state makes of it.
enum class RealtimeLinkState {
  Closed = 0,      ///< no connection: before the first sign-in and after the session ended
  Connecting = 1,  ///< a connection is opening or open, its sign-in not answered yet
  OnMaster = 2,    ///< signed in, in no lobby and no room
  InLobby = 3,     ///< signed in and in the lobby
  InRoom = 4,      ///< at a room's table
  Returning = 5,   ///< the link was lost at a refereed table: the seat is being taken back
  Moving = 6,      ///< the room is on another node: connecting there with the token it gave
};

/// The state's name for logs and test messages.
const char* ToString(RealtimeLinkState state);

/// The realtime client over the service's WebSocket protocol (one JSON object a frame).
/// Keeps the room's state from the service's messages and turns them into the callbacks.
class RealtimeNetClient : public RealtimeRooms {
 public:
  /// `io` is the transport; by default real sockets (tests give an in-memory one).
  explicit RealtimeNetClient(ServerAddress address, std::unique_ptr<NetIo> io = nullptr);
  ~RealtimeNetClient() override;

  void AddListener(RealtimeListener* listener) override;
  void RemoveListener(RealtimeListener* listener) override;
  void ConnectWithToken(const std::string& userId, const std::string& token) override;
  void SetDeviceKey(const std::string& key) override { deviceKey = key; }
  void Disconnect() override;
  void JoinLobby() override;
  void JoinRandomOrCreateRoom(const Properties& expected, int expectedMaxPlayers,
                              const RoomCreateOptions& options) override;
  void CreateRoom(const std::string& name, const RoomCreateOptions& options) override;
  void JoinRoom(const std::string& name) override;
  void RejoinRoom(const std::string& name) override;
  void LeaveRoom(bool becomeInactive) override;
  void RaiseEvent(uint8_t code, const EventContent& content, bool reliable) override;
  int AddEventHandler(EventHandler handler) override;
  void RemoveEventHandler(int handle) override;
  int AddLeaveHandler(LeaveHandler handler) override;
  void RemoveLeaveHandler(int handle) override;
  std::vector<RoomPlayer> PlayerList() const override;
  std::string LocalNickName() const override { return nickName; }
  void SetRoomOpen(bool open) override;
  void SetRoomVisible(bool visible) override;
  void SetRoomProperties(const Properties& props) override;
  void ContributeSeed(const std::string& matchId, const std::string& seedHex) override;
  void ResyncMatch(const std::string& matchId) override;
  void LookupRoom(const std::string& name) override;
  bool Refereed() const override { return refereed; }
  void SetKeepAliveInBackground(double seconds) override { keepAlive = seconds; }
  void Service() override;

  bool IsConnected() const override;
  bool InLobby() const override;
  bool InRoom() const override;
  const RoomState& CurrentRoom() const override { return room; }
  int LocalActorNumber() const override { return localActor; }
  const std::string& NickName() const override { return nickName; }
  bool IsMasterClient() const override { return InRoom() && room.masterActor == localActor; }
  double KeepAliveInBackground() const override { return keepAlive; }

  /// Where the connection is now.
  RealtimeLinkState State() const { return state; }
  /// Whether the connection may go from one state to the other: the one table of transitions.
  static bool Allows(RealtimeLinkState from, RealtimeLinkState to);

  /// Handles one text from the service (public so that tests can feed frames directly).
  void HandleText(const std::string& text);
  /// The connection closed (transport or service); public for the same reason.
  void HandleClosed(const std::string& cause);

  // Taking the seat back after a lost link (RealtimeNetClientResume.cpp).
  /// A connection that has heard nothing for this long during a match counts as lost: a new one is
  /// tried beside it (the keep-alive goes out every 2 s and is answered within a round trip).
  static constexpr int kQuietMs = 4000;
  /// While no new connection is open, another attempt goes out this often, so the first one after
  /// the link's return does not wait for the retransmissions of those sent into the dead link.
  static constexpr int kAttemptEveryMs = 250;
  static constexpr size_t kMaxAttempts = 16;
  /// After this long without the seat back, the session ends as any lost connection does.
  static constexpr int kResumeLimitMs = 30000;
  static constexpr int kWatchEveryMs = 250;
  /// Attempts refused outright (the host answers, no server listens) after which the session ends
  /// at once instead of waiting for the limit.
  static constexpr int kRefusalsToGiveUp = 3;

 private:
  template <class Fn>
  void Notify(Fn fn) {
    // A listener may remove itself (or another) while being called: call only those still present.
    auto snapshot = listeners;
    for (RealtimeListener* l : snapshot)
      if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) fn(*l);
  }
  /// Moves to `next` (a move the table does not allow is refused and logged) and leaves behind
  /// what the old state held that the new one does not: the room, the move, the return's attempts.
  void Become(RealtimeLinkState next);
  /// Forgets the current room (its members, properties and match ids).
  void ForgetRoom();

  // One handler per message from the service; each looks at the state first.
  void Handle(const ludo::protocol::realtime::AuthOk& m);
  void Handle(const ludo::protocol::realtime::ErrorMessage& m);
  void Handle(const ludo::protocol::realtime::JoinedLobby& m);
  void Handle(const ludo::protocol::realtime::LeftLobby& m);
  void Handle(const ludo::protocol::realtime::CreatedRoom& m);
  void Handle(const ludo::protocol::realtime::JoinedRoom& m);
  void Handle(const ludo::protocol::realtime::PlayerEntered& m);
  void Handle(const ludo::protocol::realtime::PlayerLeft& m);
  void Handle(const ludo::protocol::realtime::MasterChanged& m);
  void Handle(const ludo::protocol::realtime::RoomFlags& m);
  void Handle(const ludo::protocol::realtime::RoomProps& m);
  void Handle(const ludo::protocol::realtime::Event& m);
  void Handle(const ludo::protocol::realtime::LeftRoom& m);
  void Handle(const ludo::protocol::realtime::Pong& m);
  void Handle(const ludo::protocol::realtime::Disconnected& m);
  void Handle(const ludo::protocol::realtime::SeatsFixed& m);
  void Handle(const ludo::protocol::realtime::MatchSeeds& m);
  void Handle(const ludo::protocol::realtime::MatchReveal& m);
  void Handle(const ludo::protocol::realtime::MatchSettled& m);
  void Handle(const ludo::protocol::realtime::ServerNotice& m);
  void Handle(const ludo::protocol::realtime::SeatAway& m);
  void Handle(const ludo::protocol::realtime::SeatHeld& m);
  void Handle(const ludo::protocol::realtime::SeatLost& m);
  void Handle(const ludo::protocol::realtime::MatchSnapshot& m);
  void Handle(const ludo::protocol::realtime::MoveToNode& m);
  void Handle(const ludo::protocol::realtime::RoomLookup& m);
  /// Back at the seat on the connection of a return (Returning -> InRoom).
  void Rejoined(const ludo::protocol::realtime::JoinedRoom& m);

  void SendRequest(const std::string& text);
  /// Opens the connection to `address` and authenticates with token.
  void Open(const std::string& userId, const std::string& token);
  /// Resets the session's state and tells the listeners (OnDisconnected).
  void EndSession(const std::string& cause);
  /// Opens the main connection's handlers for channel `id`.
  WsHandlers MainHandlers(uint64_t id);
  /// A frame of the current connection (the watch's clock and a resume see it first).
  void Heard(const std::string& text);

  // Taking the seat back (RealtimeNetClientResume.cpp).
  bool Resumable(const std::string& cause) const;
  /// True when the lost connection's close is taken over by a resume (begun now or running).
  bool ResumeInstead(const std::string& cause);
  void StartResume(const std::string& cause);
  void OpenAttempt();
  void AttemptOpened(uint64_t id);
  void AttemptText(uint64_t id, const std::string& text);
  void AttemptClosed(uint64_t id, const std::string& reason);
  /// The attempt took the seat back: it is the connection from now on.
  void Adopt(uint64_t id);
  void CloseAttempts();
  void FailResume(const std::string& why);
  /// The old connection spoke during a return: ask it whether the service hears this device.
  void ProbeOldConnection();
  /// The old connection answered the probe: the return ends on it, nothing was lost.
  void BackOnOldConnection();
  void ArmWatch();
  void Watch();

  ServerAddress home;     ///< where every sign-in starts
  ServerAddress address;  ///< where the connection is (a cluster node after a move)
  /// The WebSocket path there; after a move it names the node, which the cluster's entry routes by.
  std::string path;
  std::unique_ptr<NetIo> io;
  std::shared_ptr<WsChannel> channel;
  std::shared_ptr<WsChannel> retired;  ///< the connection left by a move, released in Service
  std::vector<RealtimeListener*> listeners;
  std::map<int, EventHandler> eventHandlers;
  std::map<int, LeaveHandler> leaveHandlers;
  int nextHandle = 1;
  RoomState room;
  std::string nickName;
  std::string pendingToken;
  std::string deviceKey;  ///< the install's key (a secret)
  std::string pendingUserId;
  int localActor = 0;
  double keepAlive = 3000.0;
  RealtimeLinkState state = RealtimeLinkState::Closed;
  /// The service created a room for this client's request and its join has not come yet.
  bool createdPending = false;
  bool refereed = false;  ///< the current room's seats were fixed by the server
  /// Moving: the room and request to send once the new node took the token.
  struct PendingMove {
    std::string room;
    bool rejoin = false;
    std::string origin;      ///< the request the move answered
    bool fromLobby = false;  ///< the request went out from the lobby, where the client still is
  };
  PendingMove move;
  std::string moveOrigin;  ///< the request a join after a move stands for (its failure is that one's)
  uint64_t channelId = 0;  ///< the current connection's: callbacks of any other are not its
  uint64_t nextChannelId = 0;

  /// Returning: the seat being taken back on a new connection.
  struct Resume {
    std::string room;
    std::string cause;  ///< what ends the session if the seat is not taken back
    std::string id;     ///< names this return to the service: only its first connection is seated
    double startedMs = 0;
    double lastAttemptMs = 0;
    std::map<uint64_t, std::shared_ptr<WsChannel>> attempts;  ///< not (yet) the connection
    bool adopted = false;  ///< an attempt became the connection and asked for the seat
    /// The connection in use has its sign-in: the old one until an attempt is adopted, then the
    /// adopted one once the service answered it.
    bool signedIn = true;
    int refusals = 0;  ///< attempts refused outright
    /// Attempts whose connection is open: one of them may be seated by the service at any moment,
    /// so the old connection is not trusted again meanwhile (it would be replaced right after).
    std::set<uint64_t> open;
    /// The ping sent on the old connection when it spoke again: only its answer shows that the
    /// service hears this device again (frames coming down prove only the way down).
    std::optional<std::int64_t> probe;
    double probeSentMs = -1;
  };
  /// The player left the room while the seat was being taken back: the leave is sent once a
  /// connection has the seat again (again if that connection is replaced by a late attempt of
  /// the return), until the service confirms it.
  enum class Leave { No, Inactive, ForGood } leaveWhenBack = Leave::No;
  Resume resume;
  /// The realtime token of this sign-in, kept to take the seat back (a secret: never logged).
  std::string sessionToken;
  double lastHeardMs = 0;      ///< when the current connection last spoke (the transport's clock)
  double resumeEndedMs = -1;   ///< when the last resume ended or was called off
  std::int64_t lastProbe = 0;  ///< the last probe's number (see Resume::probe)
  bool watchArmed = false;
  std::string fixedMatchId;   ///< the match whose seats this room's connection has announced
  std::string seededMatchId;  ///< and whose seeds
};

}  // namespace services::net
