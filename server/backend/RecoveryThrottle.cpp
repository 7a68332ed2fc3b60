#include "server/backend/RecoveryThrottle.h"

namespace ludo::server {

std::optional<protocol::Error> RecoveryThrottle::Admit(const std::string& address, const std::string& email) {
  Millis retry{0};
  // The account's budget first, so that asking again and again for one address does not also
  // use up the budget of the address it comes from.
  if (!perAccount_.Take(email, &retry))
    return protocol::RateLimitedError("a recovery mail for this address was sent a moment ago; look in the inbox",
                                      retry.count());
  if (!address.empty() && !perAddress_.Take(address, &retry))
    return protocol::RateLimitedError("too many recovery mails asked for from this address", retry.count());
  return std::nullopt;
}

}  // namespace ludo::server
