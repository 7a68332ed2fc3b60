#include "server/backend/SignInThrottle.h"

#include <algorithm>

namespace ludo::server {

namespace {
constexpr std::size_t kMaxTracked = 200000;  ///< accounts, addresses
constexpr std::size_t kMaxPerAccount = 256;  ///< failing addresses of one account
constexpr std::size_t kMaxTrustedPerAccount = 32;
}  // namespace

SignInThrottle::SignInThrottle(SignInLimits limits, ClockFn clock)
    : limits_(limits),
      clock_(clock),
      attempts_(limits.attemptsPerAddress, clock),
      registrations_(limits.registrationsPerAddress, clock) {}

std::optional<protocol::Error> SignInThrottle::Wait(const Failures& f, Millis now) {
  if (f.until <= now) return std::nullopt;
  return protocol::RateLimitedError("too many wrong sign-ins; wait before trying again", (f.until - now).count());
}

template <typename Map, typename Expired>
bool SignInThrottle::Room(Map& map, const std::string& key, Expired expired) {
  if (map.size() < kMaxTracked || map.count(key)) return true;
  for (auto it = map.begin(); it != map.end();) it = expired(it->second) ? map.erase(it) : std::next(it);
  return map.size() < kMaxTracked;
}

std::optional<protocol::Error> SignInThrottle::AdmitSignIn(const std::string& address, const std::string& account) {
  Millis now = clock_();
  {
    std::lock_guard lock(mutex_);
    if (auto a = accounts_.find(account); a != accounts_.end()) {
      const AccountState& s = a->second;
      if (auto f = s.byAddress.find(address); f != s.byAddress.end())
        if (auto wait = Wait(f->second, now)) return wait;
      // The account's own delay (many addresses failing) never holds up an address it signed in from.
      if (!s.trusted.count(address))
        if (auto wait = Wait(s.overall, now)) return wait;
    }
    if (auto f = byAddress_.find(address); f != byAddress_.end())
      if (auto wait = Wait(f->second, now)) return wait;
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

void SignInThrottle::Count(Failures& f, int freeFailures, Millis now) const {
  ++f.count;
  int over = f.count - freeFailures;
  if (over <= 0) return;
  // 1 s, 2 s, 4 s, ... up to the longest delay.
  Millis delay = limits_.maxDelay;
  if (over < 31) delay = std::min(limits_.maxDelay, Millis(limits_.firstDelay.count() << (over - 1)));
  f.until = now + delay;
}

void SignInThrottle::Failed(const std::string& address, const std::string& account) {
  Millis now = clock_();
  std::lock_guard lock(mutex_);
  if (!account.empty() && Room(accounts_, account, [now](const AccountState& s) {
        return s.trusted.empty() && s.overall.until <= now &&
               std::all_of(s.byAddress.begin(), s.byAddress.end(),
                           [now](const auto& f) { return f.second.until <= now; });
      })) {
    AccountState& s = accounts_[account];
    if (s.byAddress.count(address) || s.byAddress.size() < kMaxPerAccount)
      Count(s.byAddress[address], limits_.freeFailuresPerAccount, now);
    // Many distinct addresses failing is a spread attack on the account: it waits too, except at
    // the addresses it signs in from.
    if (static_cast<int>(s.byAddress.size()) >= limits_.addressesBeforeAccountDelay) Count(s.overall, 0, now);
  }
  if (!address.empty() && Room(byAddress_, address, [now](const Failures& f) { return f.until <= now; }))
    Count(byAddress_[address], limits_.freeFailuresPerAddress, now);
}

void SignInThrottle::Succeeded(const std::string& address, const std::string& account) {
  std::lock_guard lock(mutex_);
  auto a = accounts_.find(account);
  if (a != accounts_.end()) {
    a->second.byAddress.erase(address);
    if (a->second.byAddress.empty()) a->second.overall = {};
  }
  if (address.empty()) return;
  if (a == accounts_.end() && accounts_.size() < kMaxTracked) a = accounts_.try_emplace(account).first;
  if (a != accounts_.end() && a->second.trusted.size() < kMaxTrustedPerAccount) a->second.trusted.insert(address);
  if (goodAddresses_.size() < kMaxTracked) goodAddresses_.insert(address);
}

bool SignInThrottle::SucceededBefore(const std::string& address) const {
  std::lock_guard lock(mutex_);
  return !address.empty() && goodAddresses_.count(address) > 0;
}

void SignInThrottle::Cleared(const std::string& account) {
  std::lock_guard lock(mutex_);
  auto a = accounts_.find(account);
  if (a == accounts_.end()) return;
  a->second.byAddress.clear();
  a->second.overall = {};
}

}  // namespace ludo::server
