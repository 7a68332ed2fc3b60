#pragma once
// What the chat service last learned from the store about two accounts being friends (either way
// round), so that a private message between two strangers is refused without asking the store
// again. An answer is kept for `ttl` and forgotten at once when either account's friends change;
// at most `capacity` pairs are kept. Not thread-safe: the chat service's lock guards it.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/net/RateLimiter.h"

namespace ludo::server {

class FriendshipCache {
 public:
  FriendshipCache(std::size_t capacity, Millis ttl) : capacity_(capacity < 1 ? 1 : capacity), ttl_(ttl) {}
  /// Whether a and b are friends, when known and fresh at `now`.
  std::optional<bool> Find(const std::string& a, const std::string& b, Millis now) const;
  void Remember(const std::string& a, const std::string& b, bool friends, Millis now);
  /// The friendship of a and b changed.
  void Forget(const std::string& a, const std::string& b);
  std::size_t size() const { return pairs_.size(); }

 private:
  struct Entry {
    bool friends = false;
    Millis learned{0};
  };
  static std::string Key(const std::string& a, const std::string& b);
  std::size_t capacity_;
  Millis ttl_;
  std::unordered_map<std::string, Entry> pairs_;
};

}  // namespace ludo::server
