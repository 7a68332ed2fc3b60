#pragma once
// One realtime connection: its state machine and the handling of every request kind.
#include <memory>
#include <optional>
#include <string>

#include "protocol/RealtimeMessages.h"
#include "server/directory/RoomDirectory.h"
#include "server/net/Connection.h"
#include "server/net/RateLimiter.h"
#include "server/realtime/EventThrottle.h"

namespace ludo::server {

class RealtimeService;
class Room;

/// Connection states; every request checks the state first.
enum class RealtimeState { Connected = 0, Authenticated = 1, InLobby = 2, InRoom = 3 };

class RealtimeSession final : public ConnectionHandler {
 public:
  RealtimeSession(RealtimeService& service, std::shared_ptr<Connection> connection);
  void OnMessage(std::string_view text) override;
  void OnClosed() override;
  /// The opening handshake carried `auth` (and `rejoinRoom`) as headers: both are handled now,
  /// as if they had been the first frames (protocol HandshakeResume). Nothing happens without them.
  void ResumeFromHandshake();

 private:
  friend class RealtimeService;
  /// The same device came back on a new connection: this one drops out of its room as if its link
  /// had closed (a refereed seat is kept), stops taking requests and is closed with "Replaced".
  /// Under the rooms' lock.
  void Replace();
  /// A password reset ended the token this connection signed in with: it drops out of its room
  /// like Replace (the seat is kept for the player's new sign-in) and is closed with "SignedOut".
  /// Under the rooms' lock.
  void SignedOut();
  /// Leaves the current room as a dropped connection (under the rooms' lock).
  void DropFromRoom();
  void Handle(const protocol::realtime::Auth& m);
  void Handle(const protocol::realtime::JoinLobby& m);
  void Handle(const protocol::realtime::LeaveLobby& m);
  void Handle(const protocol::realtime::JoinRandomOrCreate& m);
  void Handle(const protocol::realtime::CreateRoom& m);
  void Handle(const protocol::realtime::JoinRoom& m);
  void Handle(const protocol::realtime::RejoinRoom& m);
  void Handle(const protocol::realtime::LeaveRoom& m);
  void Handle(const protocol::realtime::RaiseEvent& m);
  void Handle(const protocol::realtime::SetRoomFlags& m);
  void Handle(const protocol::realtime::SetRoomProps& m);
  void Handle(const protocol::realtime::Ping& m);
  void Handle(const protocol::realtime::ContributeSeed& m);
  void Handle(const protocol::realtime::ResyncMatch& m);
  void Handle(const protocol::realtime::LookupRoom& m);

  /// Joins (or reactivates in) room and answers joinedRoom.
  void Enter(Room& room, bool created);
  void LeaveCurrentRoom(bool inactive);
  // In a cluster (each true at once on a single server):
  /// A seat of this node's room, counting those held for players coming from other nodes.
  bool TakeSeat(Room& room);
  /// Seats the player at the table the directory placed here; false: this node looks itself.
  bool SeatAtPlaced(const RandomPlacement& placed, const protocol::realtime::JoinRandomOrCreate& m,
                    const protocol::realtime::RoomOptions& options, const std::string& key);
  /// Makes the table another node listed for this one; nullptr when name is no such table.
  Room* MakePlaced(const std::string& name);
  /// Lists a new room; false (the room forgotten, the client told) when its name is taken in the
  /// cluster, or, when required, when the directory is unreachable.
  bool Claim(Room& room, std::string_view op, bool required);
  /// Sends the client to the node of a room held elsewhere.
  void MoveTo(const RemoteRoom& remote, bool rejoin, std::string_view op);
  /// True when the request was answered: the named room is on another node (the client moves),
  /// or the directory refused or could not be asked.
  bool FoundElsewhere(const std::string& name, bool reserve, std::string_view op);
  bool CanUseRooms(std::string_view op);
  void Fail(protocol::ErrorCode code, std::string message, std::string_view op);
  /// False, after answering `Draining`, while the service takes no new table.
  bool TakesNewTables(std::string_view op);
  void Reply(const protocol::realtime::ServerMessage& message);
  /// The sender's side of the event rate: false when this event is not relayed.
  bool AdmitEvent(const protocol::realtime::RaiseEvent& m);

  RealtimeService& service_;
  std::shared_ptr<Connection> connection_;
  RealtimeState state_ = RealtimeState::Connected;
  std::string userId_;
  /// A hash of the install's device key given with `auth` (empty without one); never the key.
  std::string deviceKeyHash_;
  /// The return this connection came for (HandshakeResume), empty for an ordinary sign-in.
  std::string resumeId_;
  bool listed_ = false;  ///< in the service's sessions of its account
  /// When this connection last brought a return's probe (a ping with a negative time): its device
  /// is settling a return on it, so its other connections of that return are not seated meanwhile.
  std::optional<Millis> probedAt_;
  Room* room_ = nullptr;
  int actor_ = 0;
  EventThrottle events_;
};

}  // namespace ludo::server
