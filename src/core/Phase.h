#pragma once
#include <cstdint>

namespace core {

/// Where the seat that has the turn stands. A move resolves at once (the client animates it
/// afterwards), so there is no phase for a walking pawn.
enum class Phase : uint8_t {
  /// The seat's die waits for its roll.
  Roll = 0,
  /// The roll is known and at least one pawn may move: the seat chooses.
  Choose = 1,
  /// The seat has brought its pawns home with this move: its finish is due.
  Finish = 2,
  /// The turn is over (no roll again, three sixes, no movable pawn, or a finish recorded): the
  /// hand-over to the next seat is due.
  HandOver = 3,
  /// At most one seat still plays: the match is over.
  Over = 4,
};

/// The phase's name as the refusals and logs print it.
const char* PhaseName(Phase phase);

}  // namespace core
