#pragma once
// Limits on signing in and registering, so that guessing passwords is slow and one address
// cannot flood the backend: attempts per address (a token bucket), and after a few failures a
// growing delay per address and per account before the next attempt is even looked at.
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/ErrorCode.h"
#include "server/net/RateLimiter.h"

namespace ludo::server {

struct SignInLimits {
  Rate attemptsPerAddress{2, 30};         ///< sign-ins and registrations of one address
  Rate registrationsPerAddress{0.2, 10};  ///< new e-mail accounts of one address
  int freeFailuresPerAccount = 3;         ///< wrong passwords before the delay starts
  int freeFailuresPerAddress = 10;
  Millis firstDelay{1000};  ///< doubles with every further failure
  Millis maxDelay{15 * 60 * 1000};
};

class SignInThrottle {
 public:
  SignInThrottle(SignInLimits limits, ClockFn clock);
  /// Before a sign-in for account (an e-mail address, lower case) from address: a RateLimited
  /// error with the wait when it must not be tried now. Takes one attempt of the address.
  std::optional<protocol::Error> AdmitSignIn(const std::string& address, const std::string& account);
  /// Before a registration from address.
  std::optional<protocol::Error> AdmitRegistration(const std::string& address);
  /// A wrong password: the next attempt for this account and address waits longer.
  void Failed(const std::string& address, const std::string& account);
  /// A right password: the account's delay is over.
  void Succeeded(const std::string& account);

 private:
  struct Failures {
    int count = 0;
    Millis until{0};  ///< no attempt before this
  };
  void Record(std::unordered_map<std::string, Failures>& map, const std::string& key, int freeFailures, Millis now);
  std::optional<protocol::Error> Wait(const std::unordered_map<std::string, Failures>& map, const std::string& key,
                                      Millis now) const;

  SignInLimits limits_;
  ClockFn clock_;
  KeyedRateLimiter attempts_;
  KeyedRateLimiter registrations_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> byAccount_;
  std::unordered_map<std::string, Failures> byAddress_;
};

}  // namespace ludo::server
