#pragma once
// A friend's invitation to a private room, sent as a private chat message. The one reader and
// writer: the inviting device writes it, the chat server checks it and rewrites the name and the
// stake from its own records, the invited device reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludo::protocol {

/// Text form: "INVITE_TO_PLAY_PRIVATE;NAME;STAKE;CODE". NAME holds no ";", STAKE is a plain decimal
/// count of coins, CODE the private room's name. Fields after the fourth are ignored.
struct InvitationText {
  static constexpr std::string_view kPrefix = "INVITE_TO_PLAY_PRIVATE";
  static constexpr std::int64_t kMaxStake = 2147483647;

  std::string name;
  std::int64_t stake = 0;
  std::string room;

  /// Whether a private message is meant as an invitation (it names the prefix), readable or not.
  static bool IsInvitation(std::string_view text) { return text.find(kPrefix) != std::string_view::npos; }
  /// The invitation of `text`, or nullopt unless the prefix is its first field, the stake a number
  /// in 0..kMaxStake and the room not empty.
  static std::optional<InvitationText> Parse(std::string_view text);
  /// The room of an invitation as a device sends it: the fourth field of a text whose first field
  /// is the prefix, or nullopt. The name and the stake are not read: the server writes its own.
  static std::optional<std::string> RoomOf(std::string_view text);
  /// The text form. A ";" in the name would shift the fields: the writer removes it.
  std::string ToText() const;
};

}  // namespace ludo::protocol
