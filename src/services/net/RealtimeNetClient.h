#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/net/NetIo.h"
#include "services/net/RealtimeRooms.h"

namespace ludo::protocol::realtime {
struct MoveToNode;
}

namespace services::net {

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
  bool Refereed() const override { return refereed; }
  void SetKeepAliveInBackground(double seconds) override { keepAlive = seconds; }
  void Service() override;

  bool IsConnected() const override { return authenticated; }
  bool InLobby() const override { return inLobby; }
  bool InRoom() const override { return inRoom; }
  const RoomState& CurrentRoom() const override { return room; }
  int LocalActorNumber() const override { return localActor; }
  const std::string& NickName() const override { return nickName; }
  bool IsMasterClient() const override { return inRoom && room.masterActor == localActor; }
  double KeepAliveInBackground() const override { return keepAlive; }

  /// Handles one text from the service (public so that tests can feed frames directly).
  void HandleText(const std::string& text);
  /// The connection closed (transport or service); public for the same reason.
  void HandleClosed(const std::string& cause);

 private:
  template <class Fn>
  void Notify(Fn fn);
  void SendRequest(const std::string& text);
  /// Opens the connection to `address` and authenticates with token.
  void Open(const std::string& userId, const std::string& token);
  /// The room is on another node of the cluster: the connection moves there and asks again.
  void Move(const ludo::protocol::realtime::MoveToNode& move);

  ServerAddress home;     ///< where every sign-in starts
  ServerAddress address;  ///< where the connection is (a cluster node after a move)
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
  bool authenticated = false;
  bool inLobby = false;
  bool inRoom = false;
  bool createdPending = false;
  bool refereed = false;  ///< the current room's seats were fixed by the server
  /// A move in progress: the room and request to send once the new node took the token.
  struct PendingMove {
    std::string room;
    bool rejoin = false;
    std::string origin;  ///< the request the move answered
  };
  std::optional<PendingMove> moving;
  std::string moveOrigin;   ///< the request a join after a move stands for (its failure is that one's)
  uint64_t generation = 0;  // connection attempt: callbacks of an older one are ignored
};

}  // namespace services::net
