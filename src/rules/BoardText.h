#pragma once
#include <memory>
#include <string>
#include <vector>

#include "state/PlayerObject.h"

namespace rules {

/// The board as one canonical text, for checking that two devices of a room agree: every seat in
/// player-index order with its id and its four pawns' path positions in pawn order, e.g.
/// `0=A1B2:-1,-1,5,56|1=_BOT1:0,-1,-1,-1` (-1 a pawn in its base, 0 its start square, 56 its home;
/// see docs/BOARD.md). Positions do not depend on where a device draws a seat.
class BoardText {
 public:
  /// The text of `seats` (normally `GameManager.playerObjects`); empty without seats.
  static std::string Of(const std::vector<std::shared_ptr<state::PlayerObject>>& seats);
  /// The text of the running match's seats.
  static std::string Current();
};

}  // namespace rules
