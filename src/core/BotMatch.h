#pragma once
#include <cstdint>
#include <vector>

#include "core/DiceStream.h"
#include "core/MatchSetup.h"

namespace core {

/// Plays whole matches on the rules alone, as fast as they go: every seat rolls from one dice
/// stream; bots move by their score, seats on auto-play pick a movable pawn from the same stream.
/// This is what `ludo-sim --core` runs; the board scene draws its offline dice and auto-play picks
/// from the same kind of stream, so one seed gives the same match both ways.
class BotMatch {
 public:
  struct Settings {
    MatchSetup setup;
    /// Seats (by player index) that play as the local player on auto-play rather than as bots.
    std::vector<int> autoSeats;
    uint64_t diceSeed = 1;
    /// Rolls after which a match that has not ended counts as unfinished.
    uint64_t rollCap = 100000;
  };
  struct Counts {
    uint64_t rolls = 0;
    uint64_t moves = 0;
    uint64_t captures = 0;
    bool finished = false;
    std::vector<int> places;
  };

  /// Plays one match to its end (or the roll cap).
  static Counts Play(const Settings& settings);
  /// The dice seed of game `game` (0, 1, ...) of a run started from `seed`: what both the simulator
  /// on the rules alone and the one on the whole board scene give their matches.
  static uint64_t GameSeed(uint64_t seed, uint64_t game) { return seed * 1000003u + game + 1; }
  /// The seats of an offline match of `seats` seats as the board scene builds them: the local
  /// player ("LOCAL", sorting first) at player index 0, then the bots "_BOT0".. in slot order.
  static MatchSetup OfflineSetup(Mode mode, int seats);
};

}  // namespace core
