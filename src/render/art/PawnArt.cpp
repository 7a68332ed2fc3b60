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
  std::vector<Vec2> body{b.P(30, 84), b.P(42, 42), b.P(58, 42), b.P(70, 84)};
  auto shape = [&, body](Vec2 p) {
    float foot = sdf::Ellipse(p, b.P(50, 84), {b.sx * 34, b.sy * 11});
    float head = sdf::Circle(p, b.P(50, 31), b.L(19));
    return sdf::Union(sdf::Union(foot, sdf::Polygon(p, body)), head);
  };
  // Shadow on the ground, then a dark outline, then the body with light from the top left.
  canvas.FillAll([&](Vec2 p) { return sdf::Ellipse(p, b.P(52, 90), {b.sx * 38, b.sy * 9}); }, Color{0, 0, 0, 70});
  canvas.FillAll([&](Vec2 p) { return shape(p) - b.L(3.5f); }, Color{35, 35, 45, 255});
  canvas.FillAll(shape, [&](Vec2 p) {
    float t = (p.x / b.w) * 0.6f + (p.y / b.h) * 0.4f;
    return Mix(Color{255, 255, 255, 255}, Color{195, 195, 205, 255}, t);
  });
  // A gloss spot on the head (a light grey, so it stays lighter than the tinted body).
  canvas.FillAll([&](Vec2 p) { return sdf::Ellipse(p, b.P(43, 24), {b.sx * 6, b.sy * 4.5f}); },
                 Color{255, 255, 255, 200});
  // A ring where the head meets the body.
  canvas.FillAll([&](Vec2 p) { return sdf::Ellipse(p, b.P(50, 47), {b.sx * 13, b.sy * 3.5f}); },
                 Color{165, 165, 175, 255});
}

void PawnArt::Top(PixelCanvas& canvas) {
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(46)); }, Color{40, 40, 50, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(38)); }, Color{255, 255, 255, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(16)); }, Color{210, 210, 220, 255});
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
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(42), b.L(14)); }, Color{255, 255, 255, 90});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(42), b.L(6)); }, Color{255, 255, 255, 255});
}

}  // namespace render
