#include "server/referee/SeatLosses.h"

namespace ludo::server {

void SeatLosses::Put(const std::string& userId, protocol::realtime::SeatLost lost, Millis now) {
  kept_[userId] = Kept{std::move(lost), now};
  order_.emplace_back(userId, now);
  Prune(now);
}

std::optional<protocol::realtime::SeatLost> SeatLosses::Take(const std::string& userId, Millis now) {
  Prune(now);
  auto it = kept_.find(userId);
  if (it == kept_.end()) return std::nullopt;
  auto lost = std::move(it->second.lost);
  kept_.erase(it);
  return lost;
}

void SeatLosses::Prune(Millis now) {
  // An entry of the order whose account was put again later (or taken) is only a husk: the map's
  // time tells which entry is the live one.
  while (!order_.empty()) {
    const auto& [userId, at] = order_.front();
    auto it = kept_.find(userId);
    const bool live = it != kept_.end() && it->second.at == at;
    const bool drop = !live || kept_.size() > capacity_ || now - at > keepFor_;
    if (!drop) break;
    if (live) kept_.erase(it);
    order_.pop_front();
  }
}

}  // namespace ludo::server
