#include "rules/BoardLayout.h"

namespace rules {

namespace {

constexpr int kQuarter = BoardLayout::kRingLength / BoardLayout::kSlots;

// Slot 0's quarter of the ring, from its start square: up the left column of the bottom arm, west
// along the lower row of the left arm, then up the left edge to the square before slot 1's start.
constexpr std::array<Cell, kQuarter> kFirstQuarter{{
    {6, 13},
    {6, 12},
    {6, 11},
    {6, 10},
    {6, 9},
    {5, 8},
    {4, 8},
    {3, 8},
    {2, 8},
    {1, 8},
    {0, 8},
    {0, 7},
    {0, 6},
}};

// Slot 0's home stretch: up the middle column of the bottom arm into the centre's lower triangle.
constexpr std::array<Cell, BoardLayout::kHomeStretchLength> kFirstStretch{{
    {7, 13},
    {7, 12},
    {7, 11},
    {7, 10},
    {7, 9},
    {7, 8},
}};

// A quarter turn clockwise on screen (y down) about the centre cell (7, 7).
constexpr Cell Turn(Cell c, int quarters) {
  for (int i = 0; i < quarters; ++i) {
    int dx = c.col - 7, dy = c.row - 7;
    c = {7 - dy, 7 + dx};
  }
  return c;
}

constexpr engine::Vec2 TurnPoint(engine::Vec2 p, int quarters) {
  engine::Vec2 centre{BoardLayout::kOrigin.x + 360.0f, BoardLayout::kOrigin.y + 360.0f};
  for (int i = 0; i < quarters; ++i) {
    float dx = p.x - centre.x, dy = p.y - centre.y;
    p = {centre.x - dy, centre.y + dx};
  }
  return p;
}

struct Tables {
  std::array<Cell, BoardLayout::kRingLength> ring{};
  std::array<std::array<Cell, BoardLayout::kHomeStretchLength>, BoardLayout::kSlots> stretch{};
  std::array<std::array<engine::Vec2, BoardLayout::kPawnsPerSlot>, BoardLayout::kSlots> bases{};

  Tables() {
    // Slot 0's base spans cells (0..5, 9..14); its pawns sit 56 units from the base centre.
    engine::Vec2 baseCentre{BoardLayout::kOrigin.x + 3 * BoardLayout::kCellSize,
                            BoardLayout::kOrigin.y + 12 * BoardLayout::kCellSize};
    const std::array<engine::Vec2, 4> firstBase{{{baseCentre.x - 56, baseCentre.y - 56},
                                                 {baseCentre.x + 56, baseCentre.y - 56},
                                                 {baseCentre.x - 56, baseCentre.y + 56},
                                                 {baseCentre.x + 56, baseCentre.y + 56}}};
    for (int slot = 0; slot < BoardLayout::kSlots; ++slot) {
      for (int i = 0; i < kQuarter; ++i) ring[slot * kQuarter + i] = Turn(kFirstQuarter[i], slot);
      for (int i = 0; i < BoardLayout::kHomeStretchLength; ++i) stretch[slot][i] = Turn(kFirstStretch[i], slot);
      for (int i = 0; i < BoardLayout::kPawnsPerSlot; ++i) bases[slot][i] = TurnPoint(firstBase[i], slot);
    }
  }
};

const Tables& Get() {
  static const Tables tables;
  return tables;
}

int Wrap(int slot) { return ((slot % BoardLayout::kSlots) + BoardLayout::kSlots) % BoardLayout::kSlots; }

}  // namespace

const std::array<Cell, BoardLayout::kRingLength>& BoardLayout::Ring() { return Get().ring; }

const std::array<Cell, BoardLayout::kHomeStretchLength>& BoardLayout::HomeStretch(int slot) {
  return Get().stretch[Wrap(slot)];
}

Cell BoardLayout::PathCell(int slot, int pathIndex) {
  if (pathIndex < kRingSquaresOnPath) return Ring()[(StartIndex(Wrap(slot)) + pathIndex) % kRingLength];
  return HomeStretch(slot)[pathIndex - kRingSquaresOnPath];
}

const std::array<engine::Vec2, BoardLayout::kPawnsPerSlot>& BoardLayout::BasePositions(int slot) {
  return Get().bases[Wrap(slot)];
}

Cell BoardLayout::BaseCorner(int slot) {
  // Top-left corners of the bases of slots 0..3 (bottom-left, top-left, top-right, bottom-right).
  static constexpr std::array<Cell, kSlots> corners{{{0, 9}, {0, 0}, {9, 0}, {9, 9}}};
  return corners[Wrap(slot)];
}

engine::Color BoardLayout::SlotColor(int slot) {
  static constexpr std::array<engine::Color, kSlots> colors{{
      {30, 110, 230, 255},  // blue
      {220, 50, 50, 255},   // red
      {40, 170, 70, 255},   // green
      {245, 195, 20, 255},  // yellow
  }};
  return colors[Wrap(slot)];
}

}  // namespace rules
