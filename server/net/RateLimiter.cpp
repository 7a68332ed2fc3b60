/*
 * Meters use per key with token buckets that need no timer: elapsed time is turned into tokens
 * whenever one is asked for. KeyedRateLimiter locks, finds or creates the key's bucket and lets it
 * decide. A full bucket behaves like a new one, so pruning it loses nothing.
 */
#include "server/net/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace ludo::server {

ClockFn SteadyClock() {
  return [] { return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch()); };
}

void TokenBucket::Refill(Millis now, const Rate& rate) {
  // A negative count marks an unused bucket, which starts with the whole burst.
  if (tokens_ < 0) {
    tokens_ = rate.burst;
  } else if (now > last_) {
    tokens_ = std::min(rate.burst, tokens_ + static_cast<double>((now - last_).count()) * rate.perSecond / 1000.0);
  }
  if (now > last_) last_ = now;
}

bool TokenBucket::Take(Millis now, const Rate& rate, Millis* retryAfter) {
  Refill(now, rate);
  if (tokens_ >= 1) {
    tokens_ -= 1;
    return true;
  }
  // With 0.5 tokens left at 50 a second the wait is 10 ms; a rate of zero reports one hour.
  if (retryAfter != nullptr) {
    // (A hair under the exact wait before rounding up, so float noise never adds a millisecond.)
    double wait = rate.perSecond > 0 ? std::ceil((1 - tokens_) * 1000.0 / rate.perSecond - 1e-6) : 3600000.0;
    *retryAfter = Millis(static_cast<std::int64_t>(std::max(1.0, wait)));
  }
  return false;
}

bool TokenBucket::Full(Millis now, const Rate& rate) const {
  if (tokens_ < 0) return true;
  double refilled = tokens_ + static_cast<double>((now - last_).count()) * rate.perSecond / 1000.0;
  return refilled >= rate.burst;
}

KeyedRateLimiter::KeyedRateLimiter(Rate rate, ClockFn clock, std::size_t maxKeys)
    : rate_(rate), clock_(std::move(clock)), maxKeys_(std::max<std::size_t>(1, maxKeys)) {}

bool KeyedRateLimiter::Take(const std::string& key, Millis* retryAfter) {
  // Read before locking, so a thread can bring an older time than the bucket's last one; Refill
  // then adds nothing and keeps last_.
  Millis now = clock_();
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= maxKeys_ && !buckets_.count(key)) Prune(now);
  return buckets_[key].Take(now, rate_, retryAfter);
}

std::size_t KeyedRateLimiter::KeyCount() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void KeyedRateLimiter::Prune(Millis now) {
  for (auto it = buckets_.begin(); it != buckets_.end();)
    it = it->second.Full(now, rate_) ? buckets_.erase(it) : std::next(it);
  // Still full of busy keys: forget some rather than grow without bound.
  for (auto it = buckets_.begin(); buckets_.size() >= maxKeys_ && it != buckets_.end();) it = buckets_.erase(it);
}

}  // namespace ludo::server
