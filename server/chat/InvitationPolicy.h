#pragma once
// Who may send a private message (the game's only one is the invitation to a private room) and
// under which name: sender and target must be friends, either way round (a friends list or a
// linked identity's friends); and an invitation carries the sender's real player name, whatever
// name the sender wrote in it, so nobody invites under a made-up name.
// Reads the store: call it on a worker thread.
#include <string>

#include "protocol/Result.h"
#include "server/identity/IdentityProvider.h"
#include "server/store/Store.h"

namespace ludo::server {

class InvitationPolicy {
 public:
  InvitationPolicy(Store& store, const IdentityProvider& identities) : store_(store), identities_(identities) {}
  /// The text to deliver from sender to target, or Forbidden when they are not friends.
  protocol::Result<std::string> Check(const std::string& sender, const std::string& target, const std::string& text);
  /// A text is an invitation when it holds "INVITE_TO_PLAY_PRIVATE" anywhere.
  static bool IsInvitation(const std::string& text);
  /// The invitation with its name field (the second of the ";" fields) replaced by name.
  static std::string WithSenderName(const std::string& text, const std::string& name);

 private:
  /// The player's name as others see it: "PlayerName" of the user data, else the display name.
  protocol::Result<std::string> RealName(const std::string& account);
  Store& store_;
  const IdentityProvider& identities_;
};

}  // namespace ludo::server
