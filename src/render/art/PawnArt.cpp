#include "render/art/PawnArt.h"

#include "render/art/ArtBox.h"
#include "render/art/Sdf.h"

namespace render {

using engine::Color;
using engine::Vec2;

// The pawn is a classic Ludo piece seen from the front: a wide foot, a tapering body and a round
// head. Its outline is dark so it reads on a square of its own colour and on another pawn.
void PawnArt::Body(PixelCanvas& canvas) {
  ArtBox b(canvas);
  // Fits a square box: the head's centre sits 22% of the height above the box centre, where the
  // board scene puts the top marker.
  std::vector<Vec2> body{b.P(23, 83), b.P(37, 44), b.P(63, 44), b.P(77, 83)};
  auto shape = [&, body](Vec2 p) {
    float foot = sdf::Ellipse(p, b.P(50, 83), {b.sx * 35, b.sy * 11});
    float head = sdf::Circle(p, b.P(50, 28), b.L(22));
    return sdf::Union(sdf::Union(foot, sdf::Polygon(p, body)), head);
  };
  // Shadow on the ground, then a dark outline, then the body lit from the top left.
  canvas.FillAll([&](Vec2 p) { return sdf::Ellipse(p, b.P(53, 91), {b.sx * 40, b.sy * 8}); }, Color{0, 0, 0, 80});
  canvas.FillAll([&](Vec2 p) { return shape(p) - b.L(3.5f); }, Color{30, 30, 40, 255});
  canvas.FillAll(shape, [&](Vec2 p) {
    float t = (p.x / b.w) * 0.55f + (p.y / b.h) * 0.45f;
    return Mix(Color{255, 255, 255, 255}, Color{190, 190, 200, 255}, t);
  });
  // A darker rim on the foot gives it depth, and a collar marks where head and body meet.
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::Intersect(sdf::Ellipse(p, b.P(50, 83), {b.sx * 35, b.sy * 11}), b.P(0, 85).y - p.y);
      },
      Color{175, 175, 185, 255});
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::Ellipse(p, b.P(50, 49), {b.sx * 17, b.sy * 5});
      },
      Color{170, 170, 180, 255});
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::Ellipse(p, b.P(41, 62), {b.sx * 4, b.sy * 12});
      },
      Color{255, 255, 255, 150});
}

void PawnArt::Top(PixelCanvas& canvas) {
  // Smaller than its box, so the cap sits on the pawn's head and leaves a coloured rim round it.
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(36)); }, Color{40, 40, 50, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(29)); }, Color{255, 255, 255, 255});
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::Circle(p, {c.x - b.L(7), c.y - b.L(7)}, b.L(9));
      },
      Color{255, 255, 255, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(22), b.L(4)); }, Color{215, 215, 225, 255});
}

void PawnArt::TopMultiple(PixelCanvas& canvas) {
  ArtBox b(canvas);
  // Two stacked caps: the joint of two pawns.
  for (Vec2 c : {b.P(38, 58), b.P(62, 42)}) {
    canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(34)); }, Color{40, 40, 50, 255});
    canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(27)); }, Color{255, 255, 255, 255});
  }
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, b.P(62, 42), b.L(11)); }, Color{245, 190, 30, 255});
}

void PawnArt::HighlightRing(PixelCanvas& canvas) {
  // A white ring with a dark edge and a soft glow: it reads on every slot colour and on the board.
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(42), b.L(16)); }, Color{255, 255, 255, 110});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(42), b.L(9)); }, Color{25, 25, 35, 220});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(42), b.L(5)); }, Color{255, 255, 255, 255});
}

}  // namespace render
