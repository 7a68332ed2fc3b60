/*
 * Joins an account's stored friends list with the accounts linked to its identity's friends; a
 * failed store read ends the whole lookup with that error.
 */
#include "server/backend/FriendDirectory.h"

#include <algorithm>

namespace ludo::server {

Result<std::vector<Account>> FriendDirectory::FriendsOf(const std::string& accountId,
                                                        bool includeIdentityFriends) const {
  auto own = store_.ListFriends(accountId);
  if (!own) return own.error();
  std::vector<Account> out = std::move(*own);
  if (!includeIdentityFriends) return out;
  auto me = store_.GetAccount(accountId);
  if (!me) return me.error();
  if (!me->has_value() || (*me)->identityId.empty()) return out;
  for (const std::string& identity : identities_.FriendsOf((*me)->identityId)) {
    auto a = store_.FindAccountByIdentity(identity);
    if (!a) return a.error();
    // Skips identities without an account here, and the asking account itself.
    if (!a->has_value() || (*a)->id == accountId) continue;
    // Also compares with identity friends added earlier, so repeated identities yield one entry.
    bool seen = std::any_of(out.begin(), out.end(), [&](const Account& f) { return f.id == (*a)->id; });
    if (seen) continue;
    Account f = **a;
    f.passwordHash.clear();
    f.email.clear();
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace ludo::server
