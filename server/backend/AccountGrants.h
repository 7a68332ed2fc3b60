#pragma once
// The coins the server grants around sign-in: a new account's initial record and coins (once per
// account), and the bonus for linking a social identity (once per account and once per identity).
#include <cstdint>
#include <string>

#include "server/store/Store.h"

namespace ludo::server {

class AccountGrants {
 public:
  explicit AccountGrants(Store& store) : store_(store) {}
  /// Writes the initial record and grants the starting coins unless the account has them. An
  /// account from before the wallet opens it with the "Coins" its profile held.
  Result<Done> EnsureInitialRecord(const std::string& accountId, bool social);
  /// Pays the link bonus unless this account or this identity had it; the coins paid (0 or the bonus).
  Result<std::int64_t> GrantLinkBonus(const std::string& accountId, const std::string& identityId);

 private:
  Store& store_;
};

}  // namespace ludo::server
