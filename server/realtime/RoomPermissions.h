#pragma once
// Who may change what in a room. The game's logic relies on the room's properties and flags, so
// a member who is not the master cannot rewrite them, and the properties the server decides
// (the bot-move script "bt" and the first player "fp") no client sets at all.
#include <optional>
#include <string_view>

#include "protocol/RealtimeMessages.h"
#include "protocol/Result.h"
#include "server/realtime/Room.h"

namespace ludo::server {

class RoomPermissions {
 public:
  /// Keys only the server sets: "bt" and "fp".
  static bool ServerDecided(std::string_view key);
  /// Keys fixed once the room exists: the match key "m" and the stake "pc".
  static bool FixedAtCreation(std::string_view key);
  /// What remains of a client's room options (or join filter) without the server's keys.
  static protocol::realtime::RoomOptions FromClient(protocol::realtime::RoomOptions options);
  static protocol::Properties FromClient(protocol::Properties props);
  /// May actor set these properties? Forbidden with the reason otherwise.
  static protocol::Result<protocol::Done> CheckProps(const Room& room, int actor, const protocol::Properties& props);
  /// What a flag request from actor does: apply it, ignore it (a non-master closing a room that
  /// is full already, as the game's devices do when the last seat is taken: nothing to protect),
  /// or refuse it.
  enum class FlagVerdict { Apply, Ignore, Refuse };
  static FlagVerdict CheckFlags(const Room& room, int actor, std::optional<bool> open, std::optional<bool> visible);
};

}  // namespace ludo::server
