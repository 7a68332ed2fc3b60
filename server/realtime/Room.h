#pragma once
// One realtime room: its flags, properties, members with actor numbers, and the master client.
// Not thread-safe by itself: every call into a room holds the realtime service's lock (RealtimeService::mutex_;
// a referee's timers take the same lock, `RefereeServices::lock`).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/RealtimeMessages.h"
#include "server/net/Connection.h"
#include "server/referee/Referee.h"
#include "server/referee/RefereeRoom.h"

namespace ludo::server {

/// A member of a room; an inactive member has no connection and may rejoin.
struct RoomMember {
  int actor = 0;
  std::string userId;
  std::shared_ptr<Connection> connection;
  bool inactive = false;
};

/// What a room needs to referee its match; absent, the room relays events as they come.
struct RefereeServices {
  Scheduler* scheduler = nullptr;
  std::mutex* lock = nullptr;  ///< the lock every call into the room holds
  MatchSettlement* settlement = nullptr;
  Store* store = nullptr;  ///< where match records go; may be null
  RefereeSettings settings;
  /// Forgets a room that no one is in any more and that keeps no seat (runs under `lock`).
  std::function<void(const std::string& room)> forgetIfEmpty;
};

class Room final : public RefereeRoom {
 public:
  Room(std::string name, const protocol::realtime::RoomOptions& options, std::uint64_t sequence);
  ~Room() override;

  const std::string& name() const { return name_; }
  bool isOpen() const { return isOpen_; }
  bool isVisible() const { return isVisible_; }
  /// Random matchmaking considers only the rooms it made itself (never a named, private room).
  void SetRandomSearchable(bool searchable) { randomSearchable_ = searchable; }
  bool randomSearchable() const { return randomSearchable_; }
  /// The join-random filter the room was made for, as the cluster's directory lists it.
  void SetMatchKey(std::string key) { matchKey_ = std::move(key); }
  const std::string& matchKey() const { return matchKey_; }
  int maxPlayers() const { return maxPlayers_; }
  int master() const { return master_; }
  std::uint64_t sequence() const { return sequence_; }
  const protocol::Properties& props() const { return props_; }
  /// Active and inactive members: both hold a seat.
  int MemberCount() const { return static_cast<int>(members_.size()); }
  int ActiveCount() const;
  bool IsFull() const { return MemberCount() >= maxPlayers_; }
  /// True when join-random may place a player here with this filter.
  bool Matches(const protocol::Properties& expected, int expectedMaxPlayers) const;

  RoomMember* FindByUser(const std::string& userId);
  /// Adds an active member with the next actor number; the first one becomes master.
  RoomMember& Add(const std::string& userId, std::shared_ptr<Connection> connection);
  /// Reactivates an inactive member with a new connection.
  void Reactivate(RoomMember& member, std::shared_ptr<Connection> connection);
  /// Removes (or, with inactive, deactivates) a member, tells the others and hands the master
  /// role on if needed.
  void Leave(int actor, bool inactive, std::string_view reason = {});
  /// The member's connection dropped: a refereed seat still playing is kept for its return (the
  /// member stays, inactive); otherwise the member leaves for good.
  void Drop(int actor);
  /// No active member and no seat kept for a dropped one: the room may go.
  bool Deserted() const;

  /// Sends text to every active member except actor (0: to all).
  void Broadcast(const std::shared_ptr<const std::string>& text, int exceptActor);
  /// With `referee`, the first close of a match room fixes its seats and starts its referee.
  void SetFlags(std::optional<bool> open, std::optional<bool> visible, const RefereeServices* referee = nullptr);
  /// The referee of the room's match, once its seats are fixed.
  Referee* referee() { return referee_.get(); }

  // RefereeRoom
  void SendToMembers(const std::shared_ptr<const std::string>& text, int exceptActor) override;
  void SendToMember(int actor, const std::shared_ptr<const std::string>& text) override;
  void Expel(int actor, std::string_view reason) override;
  /// Merges props; LimitExceeded (and no change) past kMaxRoomProperties.
  protocol::Result<protocol::Done> SetProps(const protocol::Properties& changed);

  protocol::realtime::RoomInfo Info() const;
  protocol::realtime::PlayerInfo PlayerOf(const RoomMember& m) const;

 private:
  std::string name_;
  bool isOpen_;
  bool isVisible_;
  bool randomSearchable_ = false;
  std::string matchKey_;
  int maxPlayers_;
  protocol::Properties props_;
  std::vector<std::string> lobbyProps_;
  int master_ = 0;
  int nextActor_ = 1;
  std::uint64_t sequence_;
  std::vector<RoomMember> members_;
  const RefereeServices* services_ = nullptr;
  std::unique_ptr<Referee> referee_;
};

}  // namespace ludo::server
