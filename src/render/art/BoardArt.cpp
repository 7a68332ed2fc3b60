/*
 * Paints the board from back to front, taking the position of squares, bases and stretches from
 * rules::BoardLayout. BoardArt::Paint derives one Grid of cell sizes from the canvas and passes it
 * to the helpers, which turn cells into pixels. The bases come first, then the ring squares with
 * their arrows and stars, the home stretches, the centre and the frame, and later layers cover
 * earlier ones. Shapes are signed distances, negative inside, and Fill also takes the pixel
 * rectangle to work in, so a shape must lie within it to appear whole.
 */
#include "render/art/BoardArt.h"

#include <cmath>

#include "render/art/PixelCanvas.h"
#include "render/art/Sdf.h"
#include "rules/BoardLayout.h"

namespace render {
namespace {

using engine::Color;
using engine::Vec2;
using rules::BoardLayout;

constexpr Color kBoardBack{250, 246, 236, 255};
constexpr Color kGridLine{150, 140, 125, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kStarGrey{180, 170, 150, 255};

struct Grid {
  float cellW;
  float cellH;
  // The half moves from a cell's corner to its middle: with 40-pixel cells, column 6 and row 0
  // give (260, 20).
  Vec2 Centre(rules::Cell c) const { return {(c.col + 0.5f) * cellW, (c.row + 0.5f) * cellH}; }
};

Color Lighter(Color c, float t) { return Mix(c, kWhite, t); }
Color Darker(Color c, float t) { return Mix(c, Color{0, 0, 0, 255}, t); }

void Square(PixelCanvas& canvas, const Grid& g, rules::Cell cell, Color fill) {
  Vec2 c = g.Centre(cell);
  Vec2 half{g.cellW / 2, g.cellH / 2};
  canvas.Fill(
      c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y, [=](Vec2 p) { return sdf::RoundBox(p, c, half, 0); },
      kGridLine);
  Vec2 inner{half.x - 1.2f, half.y - 1.2f};
  canvas.Fill(
      c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y,
      [=](Vec2 p) { return sdf::RoundBox(p, c, inner, g.cellW * 0.08f); }, fill);
}

void Star(PixelCanvas& canvas, const Grid& g, rules::Cell cell, Color color) {
  Vec2 c = g.Centre(cell);
  auto points = sdf::StarPoints({c.x, c.y + g.cellH * 0.03f}, g.cellW * 0.38f, g.cellW * 0.17f, 5);
  canvas.Fill(
      c.x - g.cellW / 2, c.y - g.cellH / 2, c.x + g.cellW / 2, c.y + g.cellH / 2,
      [points](Vec2 p) { return sdf::Polygon(p, points); }, color);
}

// An arrow on a start square pointing along the walking direction (towards the next ring square).
void StartArrow(PixelCanvas& canvas, const Grid& g, int ringIndex) {
  const auto& ring = BoardLayout::Ring();
  Vec2 a = g.Centre(ring[ringIndex]);
  // The remainder takes the last ring square on to square 0, so the index stays in range.
  Vec2 b = g.Centre(ring[(ringIndex + 1) % BoardLayout::kRingLength]);
  // Dividing by the cell size turns the step into cells: a next square one column to the right
  // gives (1, 0) even when cells are not square. side is the same vector turned by a quarter, here
  // (0, 1).
  Vec2 dir{(b.x - a.x) / g.cellW, (b.y - a.y) / g.cellH};
  Vec2 side{-dir.y, dir.x};
  float s = g.cellW * 0.3f;
  // The tip lies s ahead of the centre and the two tail corners 0.6 s behind it and 0.8 s to
  // either side. For a 40-pixel cell that is 12 ahead, 7.2 behind and 9.6 sideways.
  std::vector<Vec2> tri{{a.x + dir.x * s, a.y + dir.y * s},
                        {a.x - dir.x * s * 0.6f + side.x * s * 0.8f, a.y - dir.y * s * 0.6f + side.y * s * 0.8f},
                        {a.x - dir.x * s * 0.6f - side.x * s * 0.8f, a.y - dir.y * s * 0.6f - side.y * s * 0.8f}};
  canvas.Fill(
      a.x - g.cellW / 2, a.y - g.cellH / 2, a.x + g.cellW / 2, a.y + g.cellH / 2,
      [tri](Vec2 p) { return sdf::Polygon(p, tri) - 1.0f; }, WithAlpha(kWhite, 0.95f));
}

void Base(PixelCanvas& canvas, const Grid& g, int slot) {
  Color color = rules::SlotColor(slot);
  rules::Cell corner = BoardLayout::BaseCorner(slot);
  float x0 = corner.col * g.cellW, y0 = corner.row * g.cellH;
  float w = 6 * g.cellW, h = 6 * g.cellH;
  Vec2 c{x0 + w / 2, y0 + h / 2};
  canvas.Fill(
      x0, y0, x0 + w, y0 + h,
      [=](Vec2 p) {
        return sdf::RoundBox(p, c, {w / 2, h / 2}, 0);
      },
      VerticalGradient(y0, y0 + h, Lighter(color, 0.12f), Darker(color, 0.12f)));
  // The white yard inside the base, with a soft shadow below it.
  Vec2 yardHalf{w * 0.34f, h * 0.34f};
  float radius = g.cellW * 0.6f;
  canvas.Fill(
      x0, y0, x0 + w, y0 + h,
      [=](Vec2 p) {
        // The shadow must be painted before the white yard, which hides all but its rim. Being
        // grown by 2 pixels and moved down by 0.08 of a cell, with 40-pixel cells it shows 5.2
        // pixels below the yard, 2 at the sides and nothing above.
        return sdf::RoundBox(p, {c.x, c.y + g.cellH * 0.08f}, yardHalf, radius) - 2;
      },
      WithAlpha(Darker(color, 0.5f), 0.45f));
  canvas.Fill(
      x0, y0, x0 + w, y0 + h, [=](Vec2 p) { return sdf::RoundBox(p, c, yardHalf, radius); }, kWhite);
  float sx = g.cellW / BoardLayout::kCellSize, sy = g.cellH / BoardLayout::kCellSize;
  for (Vec2 place : BoardLayout::BasePositions(slot)) {
    // Pawn places come in the layout's own units. Taking off kOrigin and scaling by cell size
    // makes them pixels, so a place 2.5 kCellSize from the origin lands 2.5 cells into the
    // picture.
    Vec2 pc{(place.x - BoardLayout::kOrigin.x) * sx, (place.y - BoardLayout::kOrigin.y) * sy};
    float r = g.cellW * 0.62f;
    canvas.Fill(
        pc.x - r, pc.y - r, pc.x + r, pc.y + r, [=](Vec2 p) { return sdf::Circle(p, pc, r); }, Lighter(color, 0.55f));
    canvas.Fill(
        pc.x - r, pc.y - r, pc.x + r, pc.y + r,
        [=](Vec2 p) { return sdf::Ring(p, pc, r - g.cellW * 0.05f, g.cellW * 0.1f); }, color);
  }
}

// The centre 3 x 3: four triangles meeting in the middle, each in the colour of the slot whose home
// stretch enters it, so each triangle sits on the side its stretch comes from.
void Centre(PixelCanvas& canvas, const Grid& g) {
  Vec2 c{7.5f * g.cellW, 7.5f * g.cellH};
  float x0 = 6 * g.cellW, y0 = 6 * g.cellH, x1 = 9 * g.cellW, y1 = 9 * g.cellH;
  for (int slot = 0; slot < BoardLayout::kSlots; ++slot) {
    // The first stretch cell tells the side. One centred at (7.5, 13.5) in cells lies below the
    // block's lower edge at 9 and gets the bottom triangle. Reading the side from the layout keeps
    // colours and stretches matched if the slots are arranged differently.
    Vec2 entry = g.Centre(BoardLayout::HomeStretch(slot)[0]);
    std::vector<Vec2> tri;
    if (entry.y > y1)
      tri = {{x0, y1}, {x1, y1}, c};
    else if (entry.x < x0)
      tri = {{x0, y0}, {x0, y1}, c};
    else if (entry.y < y0)
      tri = {{x1, y0}, {x0, y0}, c};
    else
      tri = {{x1, y1}, {x1, y0}, c};
    Color color = rules::SlotColor(slot);
    canvas.Fill(
        x0, y0, x1, y1, [tri](Vec2 p) { return sdf::Polygon(p, tri); }, color);
    // The absolute distance minus 0.8 is negative close to the edge on either side of it, which
    // turns the filled triangle into an outline 1.6 pixels wide. The fill rectangle cuts off the
    // half that would leave the block.
    canvas.Fill(
        x0, y0, x1, y1, [tri](Vec2 p) { return std::fabs(sdf::Polygon(p, tri)) - 0.8f; }, Darker(color, 0.25f));
  }
  float r = g.cellW * 0.55f;
  canvas.Fill(
      c.x - r, c.y - r, c.x + r, c.y + r, [=](Vec2 p) { return sdf::Circle(p, c, r); }, kWhite);
  auto star = sdf::StarPoints(c, r * 0.8f, r * 0.36f, 5);
  canvas.Fill(
      c.x - r, c.y - r, c.x + r, c.y + r, [star](Vec2 p) { return sdf::Polygon(p, star); }, Color{245, 190, 30, 255});
}

}  // namespace

void BoardArt::Paint(PixelCanvas& canvas) {
  Grid g{canvas.width() / float(BoardLayout::kGridSize), canvas.height() / float(BoardLayout::kGridSize)};
  float w = float(canvas.width()), h = float(canvas.height());
  canvas.FillAll([=](Vec2 p) { return sdf::RoundBox(p, {w / 2, h / 2}, {w / 2, h / 2}, 0); }, kBoardBack);
  for (int slot = 0; slot < BoardLayout::kSlots; ++slot) Base(canvas, g, slot);
  const auto& ring = BoardLayout::Ring();
  for (int i = 0; i < BoardLayout::kRingLength; ++i) {
    bool start = BoardLayout::IsStartSquare(i);
    // Integer division gives the slot whose equal share of the ring holds this square. It relies
    // on the start squares following each other around the ring in slot order.
    Color fill = start ? rules::SlotColor(i / (BoardLayout::kRingLength / BoardLayout::kSlots)) : kWhite;
    Square(canvas, g, ring[i], fill);
    if (start) StartArrow(canvas, g, i);
    if (BoardLayout::IsStarSquare(i)) Star(canvas, g, ring[i], kStarGrey);
  }
  for (int slot = 0; slot < BoardLayout::kSlots; ++slot) {
    const auto& stretch = BoardLayout::HomeStretch(slot);
    // The last stretch cell is the home inside the centre; the five before it are coloured squares.
    for (int i = 0; i + 1 < BoardLayout::kHomeStretchLength; ++i)
      Square(canvas, g, stretch[i], Lighter(rules::SlotColor(slot), 0.1f));
  }
  // Runs after the squares, so its triangles and their outlines lie over any line that reaches
  // into the block.
  Centre(canvas, g);
  // A frame around the whole board.
  canvas.FillAll(
      [=](Vec2 p) {
        // The minus sign swaps inside and outside, so the fill covers what lies beyond the inset
        // box: a band 2.5 pixels wide along the canvas edge.
        return -sdf::RoundBox(p, {w / 2, h / 2}, {w / 2 - 2.5f, h / 2 - 2.5f}, 0);
      },
      Color{90, 70, 50, 255});
}

}  // namespace render
