#pragma once
#include <array>

#include "core/Match.h"
#include "engine/Math.h"

namespace rules {

/// A square of the 15 x 15 board grid: column (left to right) and row (top to bottom).
struct Cell {
  int col = 0;
  int row = 0;
  friend bool operator==(Cell a, Cell b) { return a.col == b.col && a.row == b.row; }
};

/// The board picture's geometry: the familiar cross on a 15 x 15 grid of 48-unit cells, placed on the
/// 720 x 1280 design canvas with its top-left corner at (0, 280), so it spans y 280..1000.
///
/// Screen slot 0 is the bottom-left base (where the local player always sits); slots 1, 2, 3 follow
/// clockwise (top-left, top-right, bottom-right). Pawns walk clockwise. Every slot's geometry is slot
/// 0's turned by a quarter turn per slot about the board centre, so the rules see four equal paths.
///
/// A pawn's path has kPathLength squares: index 0 is its start square, indices 0..50 lie on the
/// shared ring (51 squares), 51..56 are its own home stretch and 56 is the home in the centre.
class BoardLayout {
 public:
  static constexpr int kGridSize = 15;
  static constexpr float kCellSize = 48.0f;
  static constexpr engine::Vec2 kOrigin{0.0f, 280.0f};
  // The board's shape is the rules' (core::Match): drawn here, decided there.
  static constexpr int kRingLength = core::Match::kRingLength;
  static constexpr int kPathLength = core::Match::kPathLength;
  static constexpr int kRingSquaresOnPath = core::Match::kRingSquaresOnPath;  // 51
  static constexpr int kHomeStretchLength = kPathLength - kRingSquaresOnPath;
  static constexpr int kSlots = core::Match::kMaxSeats;
  static constexpr int kPawnsPerSlot = core::Match::kPawns;
  /// Ring squares from a start square to the next star square.
  static constexpr int kStarOffset = core::Match::kStarOffset;
  static_assert(kHomeStretchLength == 6, "the home stretch's cells are drawn for six squares");
  static_assert(kRingLength == kSlots * core::Match::kQuarterLength, "one quarter of the ring per slot");

  /// The 52 ring cells in walking order; entry 0 is slot 0's start square.
  static const std::array<Cell, kRingLength>& Ring();
  /// Ring index of the slot's start square (13 per slot).
  static int StartIndex(int slot) { return slot * (kRingLength / kSlots); }
  /// The slot's six home-stretch cells in walking order; the last one is the home.
  static const std::array<Cell, kHomeStretchLength>& HomeStretch(int slot);
  /// The cell at `pathIndex` (0..56) of a pawn of `slot`.
  static Cell PathCell(int slot, int pathIndex);
  /// Canvas positions of the four base places of the slot's pawns.
  static const std::array<engine::Vec2, kPawnsPerSlot>& BasePositions(int slot);
  /// Top-left cell of the slot's 6 x 6 base area.
  static Cell BaseCorner(int slot);

  static bool IsStartSquare(int ringIndex) { return ringIndex % (kRingLength / kSlots) == 0; }
  static bool IsStarSquare(int ringIndex) { return ringIndex % (kRingLength / kSlots) == kStarOffset; }
  /// Protected ring squares, as the rules decide them: the start squares and the star squares.
  static bool IsProtected(int ringIndex) { return core::Match::IsProtectedRing(ringIndex); }

  /// Canvas position of a cell's centre.
  static engine::Vec2 CellPosition(Cell cell) {
    return {kOrigin.x + (static_cast<float>(cell.col) + 0.5f) * kCellSize,
            kOrigin.y + (static_cast<float>(cell.row) + 0.5f) * kCellSize};
  }
  /// Canvas position of the board centre.
  static engine::Vec2 Center() {
    return {kOrigin.x + kGridSize * kCellSize / 2, kOrigin.y + kGridSize * kCellSize / 2};
  }
  /// The colour of a screen slot: 0 blue, 1 red, 2 green, 3 yellow.
  static engine::Color SlotColor(int slot);
};

/// The colour of a screen slot (see BoardLayout::SlotColor).
inline engine::Color SlotColor(int slot) { return BoardLayout::SlotColor(slot); }

}  // namespace rules
