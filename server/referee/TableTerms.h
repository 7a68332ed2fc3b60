#pragma once
// What a room's properties say about its match: the rules, the table, the stake and how many
// seats it needs (docs/REFEREE.md). Only the game's own tables read (protocol/TableList.h): a
// stake off the ladder, an unknown mode or table, or a key with anything more is no table.
#include <cstdint>
#include <optional>

#include "protocol/EventContent.h"
#include "protocol/Result.h"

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

/// The terms of a new room: nothing for a room that names no table (neither "m" nor "pc"), the
/// terms of a public table ("m" is "<Mode><TwoPlayer|FourPlayer><stake>", ClassicTwoPlayer100) or
/// of a private room ("pc" the stake, "md" the mode), or InvalidRequest saying what is wrong.
/// maxPlayers, when given, must be the table's seats (two to four for a private room).
protocol::Result<std::optional<TableTerms>> ReadTerms(const protocol::Properties& props,
                                                      std::optional<int> maxPlayers = std::nullopt);

/// The terms of a match room; nothing when the room is not a match room or its terms do not read.
std::optional<TableTerms> TermsOf(const protocol::Properties& props);

}  // namespace ludo::server
