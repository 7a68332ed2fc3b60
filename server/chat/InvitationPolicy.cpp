/*
 * Decides whether a private message may pass and what text is delivered. Check first looks for a
 * friendship in either direction, then returns ordinary text unchanged, while an invitation gets
 * its name field rewritten with the name RealName finds. Store errors are passed up rather than
 * read as "not friends".
 */
#include "server/chat/InvitationPolicy.h"

#include <algorithm>

#include "protocol/Limits.h"
#include "server/backend/FriendDirectory.h"

namespace ludo::server {

namespace {
constexpr std::string_view kInvitation = "INVITE_TO_PLAY_PRIVATE";
}

bool InvitationPolicy::IsInvitation(const std::string& text) { return text.find(kInvitation) != std::string::npos; }

// With the name "Ann", "INVITE_TO_PLAY_PRIVATE;Bob;R1" has separators at 22 and 26 and becomes
// "INVITE_TO_PLAY_PRIVATE;Ann;R1". Without a second separator everything after the first is
// replaced.
std::string InvitationPolicy::WithSenderName(const std::string& text, const std::string& name) {
  std::size_t first = text.find(';');
  if (first == std::string::npos) return text;  // no name field: receivers ignore it anyway
  std::size_t second = text.find(';', first + 1);
  return text.substr(0, first + 1) + name + (second == std::string::npos ? std::string() : text.substr(second));
}

protocol::Result<std::string> InvitationPolicy::RealName(const std::string& account) {
  auto data = store_.GetUserData(account);
  if (!data) return data.error();
  std::string name;
  for (const auto& e : *data)
    if (e.key == "PlayerName") name = e.value;
  // Covers both a missing "PlayerName" and an empty one.
  if (name.empty()) {
    auto a = store_.GetAccount(account);
    if (!a) return a.error();
    if (a->has_value()) name = (*a)->displayName;
  }
  // The fields are split at ";", and the dialog shows the name: no separators, no control characters.
  name.erase(std::remove_if(name.begin(), name.end(),
                            [](char c) { return c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
             name.end());
  if (name.size() > protocol::kMaxNameLength) name.resize(protocol::kMaxNameLength);
  // A name made up only of removed characters ends up here as well.
  return name.empty() ? std::string("Guest") : name;
}

protocol::Result<std::string> InvitationPolicy::Check(const std::string& sender, const std::string& target,
                                                      const std::string& text) {
  // A message to oneself needs no friendship.
  if (sender != target) {
    // Friends either way round: the sender's list holds the target (the game invites from it), or
    // the target's list holds the sender.
    auto isFriend = [&](const std::string& of, const std::string& who) -> protocol::Result<bool> {
      auto friends = FriendDirectory(store_, identities_).FriendsOf(of, true);
      if (!friends) return friends.error();
      return std::any_of(friends->begin(), friends->end(), [&](const Account& a) { return a.id == who; });
    };
    auto mine = isFriend(sender, target);
    if (!mine) return mine.error();
    // The second list is read only when the first does not settle it.
    if (!*mine) {
      auto theirs = isFriend(target, sender);
      if (!theirs) return theirs.error();
      if (!*theirs)
        return protocol::MakeError(protocol::ErrorCode::Forbidden,
                                   "only friends can send each other invitations; add this player as a friend first");
    }
  }
  if (!IsInvitation(text)) return text;
  auto name = RealName(sender);
  if (!name) return name.error();
  return WithSenderName(text, *name);
}

}  // namespace ludo::server
