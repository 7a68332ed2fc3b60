#pragma once
#include <cstdint>

namespace core {

/// The rules of a match (stored with the values the game state uses for its mode).
enum class Mode : uint8_t {
  /// No joints; the home stretch is open from the start; a seat finishes with four pawns home.
  Classic = 0,
  /// Two pawns of a seat on an unprotected square form a joint; every opposing pawn where a pawn
  /// lands is captured; the home stretch opens once the seat has captured.
  Master = 1,
  /// A seat finishes with its first pawn home; the home stretch opens once the seat has captured.
  Quick = 2,
};

}  // namespace core
