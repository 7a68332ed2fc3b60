#pragma once
// Who counts as a friend of an account: the accounts on its own friends list, and (when asked)
// the accounts whose linked identity is a friend of its own linked identity. The friends list
// answer and the chat service's presence check use this one definition.
#include <string>
#include <vector>

#include "server/identity/IdentityProvider.h"
#include "server/store/Store.h"

namespace ludo::server {

class FriendDirectory {
 public:
  FriendDirectory(Store& store, const IdentityProvider& identities) : store_(store), identities_(identities) {}
  /// Friends in list order (own list first, then identity friends), each once.
  Result<std::vector<Account>> FriendsOf(const std::string& accountId, bool includeIdentityFriends) const;

 private:
  Store& store_;
  const IdentityProvider& identities_;
};

}  // namespace ludo::server
