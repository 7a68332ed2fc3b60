/*
 * Checks the board geometry in two coordinate systems: grid cells for the ring and each slot's
 * path, and canvas pixels for drawing. The ring tests use ring indices, while the path tests count
 * from a slot's own start, so the same number can mean different squares. Expected values are
 * written out by hand, so a layout change must be matched here.
 */
#include "rules/BoardLayout.h"

#include <gtest/gtest.h>

#include <set>

using rules::BoardLayout;
using rules::Cell;

namespace {

// Accepts the middle three columns and rows of the 15 by 15 grid, including the 3 by 3 centre, and
// rejects the four 6 by 6 corners.
bool OnCross(Cell c) {
  bool inGrid = c.col >= 0 && c.col < 15 && c.row >= 0 && c.row < 15;
  return inGrid && ((c.col >= 6 && c.col <= 8) || (c.row >= 6 && c.row <= 8));
}

}  // namespace

TEST(BoardLayoutTest, RingIsAClosedWalkOfDistinctCrossCells) {
  const auto& ring = BoardLayout::Ring();
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < BoardLayout::kRingLength; ++i) {
    Cell c = ring[i];
    // The modulo compares the last square with the first, which is what proves the ring closed.
    Cell next = ring[(i + 1) % BoardLayout::kRingLength];
    EXPECT_TRUE(OnCross(c)) << i;
    for (int slot = 0; slot < 4; ++slot)
      for (Cell h : BoardLayout::HomeStretch(slot)) EXPECT_FALSE(h == c) << "ring square " << i << " is in a home stretch";
    int step = std::abs(c.col - next.col) + std::abs(c.row - next.row);
    // A diagonal neighbour has a step sum of 2, so it needs its own test.
    bool diagonal = std::abs(c.col - next.col) == 1 && std::abs(c.row - next.row) == 1;
    EXPECT_TRUE(step == 1 || diagonal) << "gap after ring square " << i;
    seen.insert({c.col, c.row});
  }
  EXPECT_EQ(seen.size(), 52u);
}

TEST(BoardLayoutTest, EachSlotStartsNextToItsBaseAndEndsInTheCentre) {
  struct Case {
    int slot;
    Cell start;
    Cell home;
  };
  const Case cases[] = {{0, {6, 13}, {7, 8}}, {1, {1, 6}, {6, 7}}, {2, {8, 1}, {7, 6}}, {3, {13, 8}, {8, 7}}};
  for (const auto& c : cases) {
    EXPECT_EQ(BoardLayout::PathCell(c.slot, 0), c.start) << c.slot;
    EXPECT_EQ(BoardLayout::PathCell(c.slot, BoardLayout::kPathLength - 1), c.home) << c.slot;
    // The first home-stretch square follows the last ring square of the path.
    Cell lastRing = BoardLayout::PathCell(c.slot, BoardLayout::kRingSquaresOnPath - 1);
    Cell firstStretch = BoardLayout::PathCell(c.slot, BoardLayout::kRingSquaresOnPath);
    EXPECT_EQ(std::abs(lastRing.col - firstStretch.col) + std::abs(lastRing.row - firstStretch.row), 1);
  }
}

TEST(BoardLayoutTest, ProtectedSquaresAreStartsAndStars) {
  std::set<int> expected{0, 8, 13, 21, 26, 34, 39, 47};
  for (int i = 0; i < BoardLayout::kRingLength; ++i)
    EXPECT_EQ(BoardLayout::IsProtected(i), expected.count(i) == 1) << i;
}

TEST(BoardLayoutTest, CanvasPositionsFitTheBoardArea) {
  // Cells are 48 pixels apart: 24 + 14 * 48 = 696 and 304 + 14 * 48 = 976.
  EXPECT_EQ(BoardLayout::CellPosition({0, 0}), (engine::Vec2{24, 304}));
  EXPECT_EQ(BoardLayout::CellPosition({14, 14}), (engine::Vec2{696, 976}));
  EXPECT_EQ(BoardLayout::Center(), (engine::Vec2{360, 640}));
  // Slot 0's base pawns lie in the bottom-left quarter, slot 2's in the top-right one.
  for (auto p : BoardLayout::BasePositions(0)) {
    EXPECT_LT(p.x, 288);
    EXPECT_GT(p.y, 712);
  }
  for (auto p : BoardLayout::BasePositions(2)) {
    EXPECT_GT(p.x, 432);
    EXPECT_LT(p.y, 568);
  }
}
