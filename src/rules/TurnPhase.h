#pragma once
#include <cstdint>

namespace rules {

/// Where the seat that has the turn stands on this device. Every device walks a turn through the
/// same phases, whether the seat is the local player's, a bot's or a remote player's, so the
/// online side can hold a remote seat's roll, move or hand-over until this device is ready for it.
enum class TurnPhase : uint8_t {
  /// No turn runs: before the first turn, and once the results window is up.
  None = 0,
  /// The seat's die waits for its roll.
  Roll = 1,
  /// The die's roll animation plays.
  Rolling = 2,
  /// The face is shown: the seat chooses a pawn (or the rules decide at once).
  Choose = 3,
  /// A pawn (or a joint) walks.
  Moving = 4,
  /// The turn is over on this device and is being handed on (the one-second pause).
  Ending = 5,
};

}  // namespace rules
