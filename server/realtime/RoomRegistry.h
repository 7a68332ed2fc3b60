#pragma once
// All rooms of the node by name, and the join-random search over the open, visible ones.
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "server/directory/RoomDirectory.h"
#include "server/realtime/Room.h"

namespace ludo::server {

class RoomRegistry {
 public:
  Room* Find(const std::string& name);
  /// A new room, or nullptr when the name is taken.
  Room* Create(const std::string& name, const protocol::realtime::RoomOptions& options);
  /// Forgets a room (when its last active member left), in the cluster's directory too.
  void Remove(const std::string& name);
  /// The cluster's directory that learns of removed rooms (none on a single server).
  void UseDirectory(RoomDirectory* directory) { directory_ = directory; }
  /// The room join-random picks for this filter and mode, or nullptr.
  Room* FindRandom(const protocol::Properties& expected, int expectedMaxPlayers, protocol::realtime::MatchMode mode);
  /// A fresh name for a room created by join-random without a name.
  std::string NewRoomName();
  std::size_t size() const { return rooms_.size(); }
  template <class Fn>
  void ForEach(Fn fn) {
    for (auto& [name, room] : rooms_) fn(*room);
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
  std::uint64_t sequence_ = 0;
  RoomDirectory* directory_ = nullptr;
  std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace ludo::server
