#pragma once
// What a room's properties say about its match: the rules, the table, the stake and how many
// seats it needs (docs/REFEREE.md).
#include <cstdint>
#include <optional>

#include "protocol/EventContent.h"

namespace ludo::server {

struct TableTerms {
  int mode = 0;       ///< Classic 0, Master 1, Quick 2
  int tableType = 0;  ///< TwoPlayer 0, FourPlayer 1, Private 2
  bool isPrivate = false;
  std::int64_t stake = 0;
  /// Seats the table fills (with bots where no player sits); 0 for a private table, which seats
  /// just the players in it.
  int seatsToFill = 0;
  /// The seat that moves first (the room's "fp", else 0).
  int firstSeat = 0;
};

/// From the match key "m" (ClassicTwoPlayer100) of a public room, or "pc" and "md" of a private
/// one. Nothing when the room is not a match room (or its key does not read).
std::optional<TableTerms> TermsOf(const protocol::Properties& props);

}  // namespace ludo::server
