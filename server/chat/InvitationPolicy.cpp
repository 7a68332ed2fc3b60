#include "server/chat/InvitationPolicy.h"

#include <algorithm>

#include "protocol/InvitationText.h"
#include "protocol/Limits.h"
#include "server/backend/FriendDirectory.h"

namespace ludo::server {

bool InvitationPolicy::IsInvitation(const std::string& text) { return protocol::InvitationText::IsInvitation(text); }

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

protocol::Result<bool> InvitationPolicy::Lists(const std::string& of, const std::string& who) {
  auto friends = FriendDirectory(store_, identities_).FriendsOf(of, true);
  if (!friends) return friends.error();
  return std::any_of(friends->begin(), friends->end(), [&](const Account& a) { return a.id == who; });
}

std::optional<std::string> InvitationPolicy::RoomOf(const std::string& text) {
  return protocol::InvitationText::RoomOf(text);
}

std::string InvitationPolicy::Invitation(const std::string& name, std::int64_t stake, const std::string& room) {
  return protocol::InvitationText{name, stake, room}.ToText();
}

protocol::Result<std::string> InvitationPolicy::Check(const std::string& sender, const std::string& target,
                                                      const std::string& text) {
  if (sender != target) {
    // Friends both ways: adding someone is one-sided, so one list alone would let anyone reach
    // anyone by adding them first.
    for (auto [of, who] : {std::pair{&sender, &target}, std::pair{&target, &sender}}) {
      auto listed = Lists(*of, *who);
      if (!listed) return listed.error();
      if (!*listed)
        return protocol::MakeError(protocol::ErrorCode::Forbidden,
                                   "only friends can send each other invitations: both of you must have added the "
                                   "other as a friend first");
    }
  }
  if (!IsInvitation(text)) return text;
  auto room = RoomOf(text);
  if (!room)
    return protocol::MakeError(protocol::ErrorCode::InvalidRequest,
                               "an invitation reads INVITE_TO_PLAY_PRIVATE;NAME;STAKE;CODE (docs/FRIENDS.md)");
  auto terms = rooms_ ? rooms_(*room, sender) : std::nullopt;
  if (!terms)
    return protocol::MakeError(protocol::ErrorCode::NotFound,
                               "the invitation names no private room of yours on this server: make the room, then "
                               "invite from it");
  auto name = RealName(sender);
  if (!name) return name.error();
  return Invitation(*name, terms->stake, *room);
}

}  // namespace ludo::server
