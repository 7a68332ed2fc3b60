/*
 * Draws the die pictures in the 100 x 100 units of ArtBox, as layers painted one over the other.
 * Face stacks a drop shadow, a dark edge, a light body and then the pips that PipsOf lists for the
 * number. Shadow and Arrow each fill a canvas of their own and share no state with Face.
 */
#include "render/art/DiceArt.h"

#include <array>
#include <vector>

#include "render/art/ArtBox.h"
#include "render/art/Sdf.h"

namespace render {

using engine::Color;
using engine::Vec2;

namespace {

// Pip positions on a 3 x 3 grid (0..2 in x and y) for each face.
std::vector<std::array<int, 2>> PipsOf(int n) {
  switch (n) {
    case 1:
      return {{1, 1}};
    case 2:
      return {{0, 0}, {2, 2}};
    case 3:
      return {{0, 0}, {1, 1}, {2, 2}};
    case 4:
      return {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
    case 5:
      return {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}};
    case 6:
      return {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}};
    default:
      return {};
  }
}

}  // namespace

void DiceArt::Face(PixelCanvas& canvas, int pips) {
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::RoundBox(p, b.P(51, 53), {b.sx * 45, b.sy * 45}, b.L(18));
      },
      Color{0, 0, 0, 80});
  canvas.FillAll([&](Vec2 p) { return sdf::RoundBox(p, c, {b.sx * 46, b.sy * 46}, b.L(18)); }, Color{60, 60, 70, 255});
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::RoundBox(p, c, {b.sx * 42, b.sy * 42}, b.L(15));
      },
      VerticalGradient(0, b.h, Color{255, 255, 255, 255}, Color{215, 215, 225, 255}));
  Color pip = pips == 1 ? Color{205, 30, 40, 255} : Color{30, 30, 40, 255};
  float radius = pips == 1 ? 11 : 8.5f;
  for (auto [gx, gy] : PipsOf(pips)) {
    // Grid steps 0, 1 and 2 land on 26, 50 and 74, so the pattern is centred on the face.
    Vec2 pc = b.P(26 + gx * 24.0f, 26 + gy * 24.0f);
    canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, pc, b.L(radius)); }, pip);
  }
}

void DiceArt::Shadow(PixelCanvas& canvas) {
  ArtBox b(canvas);
  canvas.FillAll(
      [&](Vec2 p) {
        // The same box and corner radius as the dark edge in Face, so at equal size it covers the
        // die up to its rim.
        return sdf::RoundBox(p, b.P(50, 50), {b.sx * 46, b.sy * 46}, b.L(18));
      },
      Color{0, 0, 0, 140});
}

void DiceArt::Arrow(PixelCanvas& canvas) {
  ArtBox b(canvas);
  std::vector<Vec2> arrow{b.P(50, 96), b.P(12, 52), b.P(34, 52), b.P(34, 6), b.P(66, 6), b.P(66, 52), b.P(88, 52)};
  // The outline is the arrow grown by 4 units and painted first. Its tip at y 96 then reaches 100,
  // the canvas edge, so the points leave no room for a thicker outline.
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, arrow) - b.L(4); }, Color{60, 30, 0, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, arrow); },
                 VerticalGradient(0, b.h, Color{255, 235, 120, 255}, Color{245, 160, 20, 255}));
}

}  // namespace render
