#include "server/chat/FriendshipCache.h"

namespace ludo::server {

std::string FriendshipCache::Key(const std::string& a, const std::string& b) {
  // Either way round is one friendship; account ids hold no newline.
  return a < b ? a + '\n' + b : b + '\n' + a;
}

std::optional<bool> FriendshipCache::Find(const std::string& a, const std::string& b, Millis now) const {
  auto it = pairs_.find(Key(a, b));
  if (it == pairs_.end() || now - it->second.learned >= ttl_) return std::nullopt;
  return it->second.friends;
}

void FriendshipCache::Remember(const std::string& a, const std::string& b, bool friends, Millis now) {
  std::string key = Key(a, b);
  if (pairs_.size() >= capacity_ && !pairs_.count(key)) {
    for (auto it = pairs_.begin(); it != pairs_.end();)
      it = now - it->second.learned >= ttl_ ? pairs_.erase(it) : std::next(it);
    // Still full of fresh answers: forget some rather than grow.
    for (auto it = pairs_.begin(); pairs_.size() >= capacity_ && it != pairs_.end();) it = pairs_.erase(it);
  }
  pairs_[key] = Entry{friends, now};
}

void FriendshipCache::Forget(const std::string& a, const std::string& b) { pairs_.erase(Key(a, b)); }

}  // namespace ludo::server
