/*
 * Owns the node's rooms by name and picks one for a random join. Create gives each room a rising
 * sequence number, which FindRandom reads as its age. Remove destroys the room, and pointers to it
 * given out by Find, Create or FindRandom end with it.
 */
#include "server/realtime/RoomRegistry.h"

#include <vector>

#include "server/core/Crypto.h"

namespace ludo::server {

namespace rt = protocol::realtime;

Room* RoomRegistry::Find(const std::string& name) {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second.get();
}

Room* RoomRegistry::Create(const std::string& name, const rt::RoomOptions& options) {
  if (rooms_.count(name)) return nullptr;
  auto room = std::make_unique<Room>(name, options, ++sequence_);
  Room* raw = room.get();
  rooms_.emplace(name, std::move(room));
  return raw;
}

void RoomRegistry::Remove(const std::string& name) {
  // The name may be the room's own: keep a copy past the room.
  std::string gone = name;
  // The erase destroys the room, which ends its match, before the directory hears of it. An
  // unknown name reports nothing.
  if (rooms_.erase(gone) != 0 && directory_ != nullptr) directory_->Removed(gone);
}

Room* RoomRegistry::FindRandom(const protocol::Properties& expected, int expectedMaxPlayers, rt::MatchMode mode) {
  std::vector<Room*> candidates;
  for (auto& [name, room] : rooms_)
    if (room->Matches(expected, expectedMaxPlayers)) candidates.push_back(room.get());
  if (candidates.empty()) return nullptr;
  if (mode == rt::MatchMode::RandomMatching) {
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    return candidates[pick(random_)];
  }
  Room* best = nullptr;
  for (Room* r : candidates) {
    if (best == nullptr) {
      best = r;
      continue;
    }
    // FillRoom prefers three members over two and, on equal counts, the older room; the remaining
    // case takes the oldest. The map has no set order, so the sequence number keeps the choice
    // definite.
    bool better = mode == rt::MatchMode::FillRoom
                      ? (r->MemberCount() > best->MemberCount() ||
                         (r->MemberCount() == best->MemberCount() && r->sequence() < best->sequence()))
                      : r->sequence() < best->sequence();
    if (better) best = r;
  }
  return best;
}

// The name is checked against this node's rooms but not reserved, so Create can still find it
// taken.
std::string RoomRegistry::NewRoomName() {
  for (;;) {
    std::string name = "r-" + RandomHex(8);
    if (!rooms_.count(name)) return name;
  }
}

}  // namespace ludo::server
