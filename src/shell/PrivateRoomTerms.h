#pragma once
#include <string>

#include "protocol/RealtimeMessages.h"

namespace shell {

/// What the join-by-code dialog shows for the server's answer about a code, before any seat is
/// taken: the room's stake beside the player's coins, what keeps the player out, and whether the
/// join may be confirmed.
struct PrivateRoomTerms {
  std::string stakeLine;  ///< "Stake: 5 coins (you have 12)"; empty when the room cannot be joined
  std::string problem;    ///< why the player cannot join, and what to do; empty when the join may go on
  bool canJoin = false;
  /// `stakeKnown` is false for a room whose stake only its own server knows (the join checks it).
  bool stakeKnown = true;

  static PrivateRoomTerms For(const ludo::protocol::realtime::RoomLookup& lookup, int coins);
};

}  // namespace shell
