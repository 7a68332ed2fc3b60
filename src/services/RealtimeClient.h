#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace services {

/// The content of a match event: none, a 32-bit integer, or a text.
using EventContent = std::variant<std::monostate, int32_t, std::string>;

/// A player of the current room: the actor number the service gives it and its nickname (the
/// player's backend id).
/// Why a player is gone from the room.
enum class LeaveReason {
  Left = 0,  ///< it left by itself (or its link went)
  Idle = 1,  ///< the server took it out: a clock played its last turns
  Away = 2,  ///< the server took it out: its dropped seat was not taken back in time
};

struct RoomPlayer {
  int actorNumber = 0;
  std::string nickName;
  LeaveReason reason = LeaveReason::Left;
};

/// The realtime rooms client as the board sees it: raise events to the other players of the room,
/// receive theirs with the sender's actor number, read the room's player list and learn of departures.
/// Everything is delivered on the main thread.
class RealtimeClient {
 public:
  using EventHandler = std::function<void(uint8_t code, const EventContent& content, int senderActor)>;
  using LeaveHandler = std::function<void(const RoomPlayer& player)>;
  virtual ~RealtimeClient() = default;

  /// True while the client is in a room; events raised outside a room go nowhere.
  virtual bool InRoom() const = 0;
  /// Sends an event to every other player of the room (not cached; reliable or not).
  virtual void RaiseEvent(uint8_t code, const EventContent& content, bool reliable) = 0;
  /// Subscribes a handler to every received event; returns a handle for RemoveEventHandler.
  virtual int AddEventHandler(EventHandler handler) = 0;
  virtual void RemoveEventHandler(int handle) = 0;
  /// Subscribes a handler to the room's leave notifications.
  virtual int AddLeaveHandler(LeaveHandler handler) = 0;
  virtual void RemoveLeaveHandler(int handle) = 0;
  /// The players in the room now (the local one included).
  virtual std::vector<RoomPlayer> PlayerList() const = 0;
  /// The local player's nickname in the room.
  virtual std::string LocalNickName() const = 0;
  /// How long the connection is kept while the app is in the background.
  virtual void SetKeepAliveInBackground(double seconds) = 0;
  /// Leaves the room, optionally staying an inactive member of it.
  virtual void LeaveRoom(bool becomeInactive) = 0;

  /// The server referees the current room's match (it fixed the seats): the events it raises
  /// itself (sender actor 0, which no member has) speak for the seat or player they name.
  virtual bool Refereed() const { return false; }
  /// Whether an event from that sender may act for the seat or player with that id: the server
  /// of a refereed match, or the player whose nickname is the id.
  bool SpeaksFor(int senderActor, const std::string& id) const {
    if (senderActor == kServerActor) return Refereed();
    std::string nick = NickNameOf(senderActor);
    return !nick.empty() && nick == id;
  }
  /// The sender actor of the server's own events.
  static constexpr int kServerActor = 0;

  /// The nickname of the sender with that actor number, or empty when it is not in the room.
  std::string NickNameOf(int actorNumber) const {
    for (const auto& p : PlayerList())
      if (p.actorNumber == actorNumber) return p.nickName;
    return {};
  }
};

}  // namespace services
