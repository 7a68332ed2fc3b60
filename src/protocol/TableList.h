#pragma once
// The tables the game plays online: the rules modes, the seat counts and the stake ladder. The game
// offers exactly these, and the server refuses a room whose terms are not among them, so a stake is
// always one the game could have chosen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace ludo::protocol::tables {

/// The stakes a player can pick, in the order the stake picker steps through them.
inline constexpr std::array<int, 8> kStakeLadder{1, 5, 10, 15, 50, 100, 500, 1000};

constexpr bool OnLadder(std::int64_t stake) {
  return std::find(kStakeLadder.begin(), kStakeLadder.end(), stake) != kStakeLadder.end();
}

/// The rules modes by their number ("md", the mode of a private room) and their name (the start of
/// a public table's match key).
inline constexpr std::array<std::string_view, 3> kModeNames{"Classic", "Master", "Quick"};
/// The kinds of table by their number: a public table of two or of four seats, and a private room.
inline constexpr std::array<std::string_view, 3> kTypeNames{"TwoPlayer", "FourPlayer", "Private"};
inline constexpr int kTwoPlayer = 0;
inline constexpr int kFourPlayer = 1;
inline constexpr int kPrivate = 2;

/// Seats of a public table, by its kind.
constexpr int SeatsOf(int type) { return type == kTwoPlayer ? 2 : type == kFourPlayer ? 4 : 0; }

/// A private room seats the players who join it, two to four; the game makes it with room for four.
inline constexpr int kPrivateMinSeats = 2;
inline constexpr int kPrivateMaxSeats = 4;

}  // namespace ludo::protocol::tables
