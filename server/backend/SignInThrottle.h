#pragma once
// Limits on signing in and registering, so that guessing passwords is slow and one address
// cannot flood the backend, while a stranger cannot lock an owner out:
// - attempts per address (a token bucket);
// - after a few wrong passwords for one account from one address, a growing delay for that
//   account from that address only;
// - after wrong passwords from many distinct addresses, a growing delay for the account from
//   every address except those that signed in to it before;
// - after many wrong passwords from one address (any accounts), a delay for the address.
// A password reset clears the account's delays.
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "protocol/ErrorCode.h"
#include "server/net/RateLimiter.h"

namespace ludo::server {

struct SignInLimits {
  Rate attemptsPerAddress{2, 30};         ///< sign-ins and registrations of one address
  Rate registrationsPerAddress{0.2, 10};  ///< new e-mail accounts of one address
  int freeFailuresPerAccount = 3;         ///< wrong passwords for one account from one address before its delay
  int freeFailuresPerAddress = 10;        ///< wrong passwords from one address (any accounts) before its delay
  /// Distinct failing addresses before the account itself waits (except at addresses it signed in from).
  int addressesBeforeAccountDelay = 8;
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
  /// A wrong password: the next attempt for this account from this address waits longer.
  void Failed(const std::string& address, const std::string& account);
  /// A right password: the account's delays from this address are over, and the address counts
  /// as one the account signs in from.
  void Succeeded(const std::string& address, const std::string& account);
  /// A right password where the address is not known: every delay of the account ends.
  void Succeeded(const std::string& account) { Cleared(account); }
  /// Whether any account signed in from this address before (its sign-ins keep a reserved share
  /// of the hashing lane).
  bool SucceededBefore(const std::string& address) const;
  /// The account's password was reset: every delay of the account ends.
  void Cleared(const std::string& account);

 private:
  struct Failures {
    int count = 0;
    Millis until{0};  ///< no attempt before this
  };
  struct AccountState {
    std::unordered_map<std::string, Failures> byAddress;  ///< wrong passwords from each address
    Failures overall;                                     ///< the account's own, once many addresses fail
    std::unordered_set<std::string> trusted;              ///< addresses it signed in from
  };
  /// One more failure on f; past freeFailures the delay starts and doubles.
  void Count(Failures& f, int freeFailures, Millis now) const;
  static std::optional<protocol::Error> Wait(const Failures& f, Millis now);
  /// Makes room for one more tracked key in a map at its bound (forgets what no longer waits).
  template <typename Map, typename Expired>
  static bool Room(Map& map, const std::string& key, Expired expired);

  SignInLimits limits_;
  ClockFn clock_;
  KeyedRateLimiter attempts_;
  KeyedRateLimiter registrations_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, AccountState> accounts_;
  std::unordered_map<std::string, Failures> byAddress_;
  std::unordered_set<std::string> goodAddresses_;
};

}  // namespace ludo::server
