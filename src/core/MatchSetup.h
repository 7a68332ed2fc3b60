#pragma once
#include <string>
#include <vector>

#include "core/Mode.h"

namespace core {

/// One seat of a match as the rules need it.
struct SeatSetup {
  /// The seat's player id (a bot's begins with "_BOT").
  std::string id;
  bool bot = false;
};

/// How a match starts.
struct MatchSetup {
  Mode mode = Mode::Classic;
  /// The seats in turn order (player index = position), 2 to 4 of them (1 for a lone test table).
  std::vector<SeatSetup> seats;
  /// For each seat, the quarter of the board its start square lies in, counted clockwise from
  /// seat 0's (0..3, all different). Empty: Match::DefaultQuarters.
  std::vector<int> quarters;
  /// The seat that takes the first turn.
  int firstSeat = 0;
};

}  // namespace core
