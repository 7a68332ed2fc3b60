#pragma once
// Fixes the seats of a table once, when its room closes: the admitted players and a bot in every
// empty slot, in the turn order every device uses (seat ids sorted by character code).
#include <functional>
#include <string>
#include <vector>

#include "protocol/MatchMessages.h"
#include "server/referee/TableTerms.h"

namespace ludo::server {

/// A player the room admitted, in the order it joined.
struct AdmittedPlayer {
  int actor = 0;
  std::string userId;
};

/// Avatars of the game's table; a bot gets one of the first kAvatarCount - 1 (never the last).
inline constexpr int kAvatarCount = 16;

/// Draws a whole number in [lo, hi].
using DrawInt = std::function<int(int lo, int hi)>;

/// The seats in turn order. Bots take the opponent slots the players leave empty: with p players
/// the bots are "_BOT" + (p - 1) ... "_BOT" + (seatsToFill - 2), named "Guest" + 100000..999998.
std::vector<protocol::realtime::FixedSeat> FixSeats(const std::vector<AdmittedPlayer>& players, const TableTerms& terms,
                                                    const DrawInt& draw);

}  // namespace ludo::server
