#pragma once
#include <cstdint>
#include <string>

namespace core {

/// Why the rules refused an action.
enum class RefusalReason : uint8_t {
  /// The match set-up is not valid (seat count, quarters, first seat).
  BadSetup = 1,
  /// The seat number does not name a seat of the match.
  NoSuchSeat = 2,
  /// The pawn number is not 0..3.
  NoSuchPawn = 3,
  /// Another seat has the turn.
  NotYourTurn = 4,
  /// The turn is not in the phase this action needs (e.g. a move before the roll).
  WrongPhase = 5,
  /// A dice value outside 1..6, or a move that names another value than the roll.
  BadValue = 6,
  /// The pawn may not move with this roll.
  IllegalMove = 7,
  /// The seat has not brought its pawns home (and is not the last one playing).
  NotFinished = 8,
  /// The seat has already taken a place or left.
  NotPlaying = 9,
  /// The match is over.
  MatchOver = 10,
};

/// A refused action: the reason and a plain text that says what was wrong.
struct Refusal {
  RefusalReason reason = RefusalReason::BadSetup;
  std::string text;
};

}  // namespace core
