#pragma once
// Who may send a private message (the game's only one is the invitation to a private room) and
// what an invitation says: sender and target must be friends both ways (each lists the other, in
// a friends list or a linked identity's friends); an invitation names a private room its sender is
// in, and carries the sender's real player name and the room's own stake, whatever the sender
// wrote in it, so nobody invites under a made-up name or to a made-up stake.
// Reads the store: call it on a worker thread.
#include <functional>
#include <optional>
#include <string>

#include "protocol/Result.h"
#include "server/identity/IdentityProvider.h"
#include "server/referee/TableTerms.h"
#include "server/store/Store.h"

namespace ludo::server {

class InvitationPolicy {
 public:
  /// The terms of the private room `room` while `sender` is in it; nothing otherwise.
  using RoomTerms = std::function<std::optional<TableTerms>(const std::string& room, const std::string& sender)>;
  InvitationPolicy(Store& store, const IdentityProvider& identities, const RoomTerms& rooms)
      : store_(store), identities_(identities), rooms_(rooms) {}
  /// The text to deliver from sender to target: Forbidden when they are not friends both ways,
  /// NotFound when an invitation names no private room of the sender's, InvalidRequest when it does
  /// not read.
  protocol::Result<std::string> Check(const std::string& sender, const std::string& target, const std::string& text);
  /// A text is an invitation when it holds "INVITE_TO_PLAY_PRIVATE" anywhere.
  static bool IsInvitation(const std::string& text);
  /// The invitation with its name field (the second of the ";" fields) replaced by name.
  static std::string WithSenderName(const std::string& text, const std::string& name);
  /// The invitation as the server sends it, INVITE_TO_PLAY_PRIVATE;NAME;STAKE;CODE, with the room
  /// code read from text (its fourth ";" field, where the game reads it); nothing when it has none.
  static std::optional<std::string> RoomOf(const std::string& text);
  static std::string Invitation(const std::string& name, std::int64_t stake, const std::string& room);

 private:
  /// The player's name as others see it: "PlayerName" of the user data, else the display name.
  protocol::Result<std::string> RealName(const std::string& account);
  /// Whether `who` is on the friends list of `of` (or of the identity `of` linked).
  protocol::Result<bool> Lists(const std::string& of, const std::string& who);
  Store& store_;
  const IdentityProvider& identities_;
  const RoomTerms& rooms_;
};

}  // namespace ludo::server
