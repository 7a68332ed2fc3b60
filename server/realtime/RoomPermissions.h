#pragma once
// Who may change what in a room. The game's logic relies on the room's properties and flags: the
// match key "m", the stake "pc", the mode "md", the bot-move script "bt" and the first player
// "fp" are set once, by the room's creator when it makes the room, in their formats (a script
// that would stall the bots is refused, and a table must be one of the game's: server/referee/
// TableTerms.h), and nobody changes them afterwards; the other properties and the flags only the
// master changes.
#include <optional>
#include <string_view>

#include "protocol/RealtimeMessages.h"
#include "protocol/Result.h"
#include "server/realtime/Room.h"

namespace ludo::server {

class RoomPermissions {
 public:
  /// Keys fixed once the room exists.
  static bool FixedAtCreation(std::string_view key);
  /// The properties a client gives a new room of maxPlayers seats (or a join-random filter):
  /// InvalidRequest when one of the game's keys is not in its format or the table is not one of
  /// the game's.
  static protocol::Result<protocol::Done> CheckNewRoom(const protocol::Properties& props, int maxPlayers);
  /// May actor set these properties? Forbidden with the reason otherwise.
  static protocol::Result<protocol::Done> CheckProps(const Room& room, int actor, const protocol::Properties& props);
  /// What a flag request from actor does: apply it, ignore it (a non-master closing a room that
  /// is full already, as the game's devices do when the last seat is taken: nothing to protect),
  /// or refuse it.
  enum class FlagVerdict { Apply, Ignore, Refuse };
  static FlagVerdict CheckFlags(const Room& room, int actor, std::optional<bool> open, std::optional<bool> visible);
  /// May the room close for its refereed match? WrongState, saying so, when the match would have
  /// fewer than two seats (a private room with its creator alone): the room stays open for others.
  static protocol::Result<protocol::Done> CheckClose(const Room& room, std::optional<bool> open, bool refereed);
  /// True when text is a bot-move script the bots can play: 1 to 100 dice values 1..6, ";", and
  /// 1 to 100 delays of 0 to 60 seconds.
  static bool ValidBotScript(std::string_view text);
};

}  // namespace ludo::server
