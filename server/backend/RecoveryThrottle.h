#pragma once
// Limits on recovery mails: per address and per requested e-mail address (known or not, so the
// limit itself tells nothing about which addresses have accounts).
#include <optional>
#include <string>

#include "protocol/ErrorCode.h"
#include "server/net/RateLimiter.h"

namespace ludo::server {

struct RecoveryLimits {
  Rate perAddress{1.0 / 60, 10};  ///< 10 at once, then one a minute
  Rate perAccount{1.0 / 600, 3};  ///< 3 at once, then one in ten minutes
};

class RecoveryThrottle {
 public:
  RecoveryThrottle(RecoveryLimits limits, ClockFn clock)
      : perAddress_(limits.perAddress, clock), perAccount_(limits.perAccount, clock) {}
  /// A RateLimited error with the wait when no mail may go now; takes one of each otherwise.
  std::optional<protocol::Error> Admit(const std::string& address, const std::string& email);

 private:
  KeyedRateLimiter perAddress_;
  KeyedRateLimiter perAccount_;
};

}  // namespace ludo::server
