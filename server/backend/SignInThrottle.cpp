/*
 * Decides whether a sign-in or registration may go ahead, from token buckets per address and from
 * delays that grow with failures. The caller asks AdmitSignIn first, checks the password, then
 * reports Failed or Succeeded, which set or clear the delay the next AdmitSignIn reads. The mutex
 * guards the two failure maps.
 */
#include "server/backend/SignInThrottle.h"

#include <algorithm>

namespace ludo::server {

namespace {
constexpr std::size_t kMaxTracked = 200000;
}

SignInThrottle::SignInThrottle(SignInLimits limits, ClockFn clock)
    : limits_(limits),
      clock_(clock),
      attempts_(limits.attemptsPerAddress, clock),
      registrations_(limits.registrationsPerAddress, clock) {}

// Reads a failure map, so the caller must hold the mutex. An attempt exactly at the end of the
// delay is let through.
std::optional<protocol::Error> SignInThrottle::Wait(const std::unordered_map<std::string, Failures>& map,
                                                    const std::string& key, Millis now) const {
  auto it = map.find(key);
  if (it == map.end() || it->second.until <= now) return std::nullopt;
  return protocol::RateLimitedError("too many wrong sign-ins; wait before trying again",
                                    (it->second.until - now).count());
}

std::optional<protocol::Error> SignInThrottle::AdmitSignIn(const std::string& address, const std::string& account) {
  Millis now = clock_();
  {
    std::lock_guard lock(mutex_);
    // The delays come before the bucket, so an attempt refused here does not use up one of the
    // address's tokens.
    if (auto wait = Wait(byAccount_, account, now)) return wait;
    if (auto wait = Wait(byAddress_, address, now)) return wait;
  }
  Millis retry{0};
  if (!address.empty() && !attempts_.Take(address, &retry))
    return protocol::RateLimitedError("too many sign-ins from this address; wait before trying again", retry.count());
  return std::nullopt;
}

std::optional<protocol::Error> SignInThrottle::AdmitRegistration(const std::string& address) {
  if (address.empty()) return std::nullopt;
  Millis retry{0};
  // A registration also costs a sign-in attempt. If the attempts bucket refuses, the registrations
  // bucket is not touched.
  if (!attempts_.Take(address, &retry) || !registrations_.Take(address, &retry))
    return protocol::RateLimitedError("too many new accounts from this address; wait before trying again",
                                      retry.count());
  return std::nullopt;
}

void SignInThrottle::Record(std::unordered_map<std::string, Failures>& map, const std::string& key, int freeFailures,
                            Millis now) {
  if (key.empty()) return;
  if (map.size() >= kMaxTracked && !map.count(key)) {
    // Forget the failures whose delay has passed before tracking more.
    for (auto it = map.begin(); it != map.end();) it = it->second.until <= now ? map.erase(it) : std::next(it);
    // Still full: the new key goes untracked, which bounds the memory, while keys already in the
    // map keep counting.
    if (map.size() >= kMaxTracked) return;
  }
  Failures& f = map[key];
  ++f.count;
  int over = f.count - freeFailures;
  if (over <= 0) return;
  // 1 s, 2 s, 4 s, ... up to the longest delay.
  Millis delay = limits_.maxDelay;
  // With 3 free failures and a first delay of 1000 ms, the 4th failure waits 1 s, the 5th 2 s, and
  // the 14th would wait 1024 s but is cut to 900 s. The bound of 31 keeps the shift from
  // overflowing.
  if (over < 31) delay = std::min(limits_.maxDelay, Millis(limits_.firstDelay.count() << (over - 1)));
  f.until = now + delay;
}

void SignInThrottle::Failed(const std::string& address, const std::string& account) {
  Millis now = clock_();
  std::lock_guard lock(mutex_);
  Record(byAccount_, account, limits_.freeFailuresPerAccount, now);
  Record(byAddress_, address, limits_.freeFailuresPerAddress, now);
}

void SignInThrottle::Succeeded(const std::string& account) {
  std::lock_guard lock(mutex_);
  // The address keeps its failures, so a right password for one account does not clear those
  // gathered on others.
  byAccount_.erase(account);
}

}  // namespace ludo::server
