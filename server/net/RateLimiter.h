#pragma once
// Token buckets for the server's limits (sign-in attempts, recovery mails, new connections, room
// events). Time comes from an injected clock, so tests drive it by hand and never sleep.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ludo::server {

using Millis = std::chrono::milliseconds;
/// A monotonic clock in milliseconds; only differences mean anything.
using ClockFn = std::function<Millis()>;

/// The process's monotonic clock.
ClockFn SteadyClock();

/// A sustained rate with bursts: `burst` at once, then `perSecond`.
struct Rate {
  double perSecond = 1;
  double burst = 1;
};

/// One bucket; not thread-safe (its owner locks).
class TokenBucket {
 public:
  /// Takes one token at `now`. Without one: false, and retryAfter (if given) says when there is.
  bool Take(Millis now, const Rate& rate, Millis* retryAfter = nullptr);
  /// True when the bucket has refilled completely by `now` (it can be forgotten).
  bool Full(Millis now, const Rate& rate) const;

 private:
  void Refill(Millis now, const Rate& rate);
  double tokens_ = -1;  ///< -1: never used (full)
  Millis last_{0};
};

/// Buckets by key (an address, an account); thread-safe. Holds at most maxKeys buckets: when
/// more are needed, refilled ones are forgotten first, then the oldest.
class KeyedRateLimiter {
 public:
  KeyedRateLimiter(Rate rate, ClockFn clock, std::size_t maxKeys = 100000);
  /// Takes one token for key; false (with the wait in retryAfter) when none is left.
  bool Take(const std::string& key, Millis* retryAfter = nullptr);
  std::size_t KeyCount() const;

 private:
  void Prune(Millis now);
  Rate rate_;
  ClockFn clock_;
  std::size_t maxKeys_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TokenBucket> buckets_;
};

}  // namespace ludo::server
