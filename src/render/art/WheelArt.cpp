/*
 * Paints a wheel of coloured sectors, its pointer and its button. The disk's face is a single fill
 * whose paint function finds the sector from the angle of each point, then adds shading and
 * spokes. Angles run clockwise from straight up both there and in the stud loop, which is what
 * keeps studs and spokes aligned.
 */
#include "render/art/WheelArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/art/ArtBox.h"
#include "render/art/Sdf.h"

namespace render {

using engine::Color;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRim{196, 132, 18, 255};
constexpr Color kRimLight{255, 222, 110, 255};
constexpr Color kPalette[] = {{222, 58, 64, 255},  {246, 182, 40, 255}, {48, 120, 214, 255}, {52, 170, 92, 255},
                              {146, 72, 196, 255}, {240, 120, 40, 255}, {30, 164, 170, 255}, {226, 84, 150, 255}};

Color Darker(Color c, float t) { return Mix(c, Color{0, 0, 0, 255}, t); }

}  // namespace

void WheelArt::Disk(PixelCanvas& canvas, int sectors) {
  // At least one sector, so the step below never divides by zero.
  const int n = std::max(sectors, 1);
  const float step = 2 * kPi / float(n);
  ArtBox b(canvas);
  const Vec2 c = b.P(50, 50);
  const float outer = b.L(49.5f), face = b.L(44);
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, outer); }, Darker(kRim, 0.35f));
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, outer - b.L(1.5f)); },
                 VerticalGradient(0, b.h, kRimLight, kRim));
  // Spokes keep a half width of one pixel or more, so they do not vanish on a small canvas.
  const float spokeHalf = std::max(1.0f, b.L(0.6f));
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, face); },
                 [&](Vec2 p) {
                   float dx = p.x - c.x, dy = p.y - c.y;
                   float radius = std::sqrt(dx * dx + dy * dy);
                   // Clockwise from straight up, shifted half a sector so sector 0 is centred on top.
                   float a = std::atan2(dx, -dy) + step / 2;
                   // atan2 gives negative angles on the left side. With 8 sectors, straight left
                   // is -90 + 22.5 = -67.5 degrees, which becomes 292.5 and falls in sector 6.
                   if (a < 0) a += 2 * kPi;
                   // The modulo catches an angle that rounds up to a full turn.
                   int wedge = int(a / step) % n;
                   Color base = kPalette[size_t(wedge) % std::size(kPalette)];
                   // With 9 sectors the last would repeat entry 0 beside sector 0. Entry 2 fits
                   // because the sector before it has an odd entry. Even counts end on an odd
                   // entry and need no change.
                   if (n % 2 == 1 && wedge == n - 1 && n > 1) base = kPalette[2];  // no two neighbours alike
                   // Darker towards the rim, so the disk reads as slightly domed.
                   Color shaded =
                       Mix(Mix(base, kWhite, 0.12f), Darker(base, 0.25f), std::clamp(radius / face, 0.0f, 1.0f));
                   // The angle to the nearer spoke times the radius is an arc length in pixels, so
                   // spokes keep the same width from hub to rim.
                   float offset = std::fmod(a, step);
                   float toSpoke = std::min(offset, step - offset) * radius;
                   float line = std::clamp(spokeHalf + 0.5f - toSpoke, 0.0f, 1.0f);
                   return Mix(shaded, Color{255, 248, 230, 255}, line);
                 });
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, face, b.L(0.9f)); }, Color{255, 248, 230, 255});
  // Studs on the rim: one at each spoke and one in the middle of each sector.
  for (int i = 0; i < 2 * n; ++i) {
    // Even i falls on a spoke and odd i on a sector's middle: with 8 sectors the first two are at
    // 22.5 and 45 degrees.
    float a = float(i) * step / 2 + step / 2;
    // The distance 46.8 puts the studs on the rim, between the face's edge at 44 and the dark
    // outline from 48. Sine for x and minus cosine for y match the atan2 above.
    Vec2 stud{c.x + std::sin(a) * b.L(46.8f), c.y - std::cos(a) * b.L(46.8f)};
    float r = i % 2 == 0 ? b.L(1.6f) : b.L(1.1f);
    canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, stud, r); }, i % 2 == 0 ? kWhite : Color{255, 240, 190, 255});
  }
}

void WheelArt::Pointer(PixelCanvas& canvas) {
  ArtBox b(canvas);
  // Both triangles point down, and the body lies inside the outline so that a dark border remains.
  std::vector<Vec2> outline{b.P(8, 18), b.P(92, 18), b.P(50, 98)};
  std::vector<Vec2> body{b.P(18, 24), b.P(82, 24), b.P(50, 88)};
  canvas.FillAll([&](Vec2 p) { return sdf::Union(sdf::Polygon(p, outline), sdf::Circle(p, b.P(50, 24), b.L(22))); },
                 Color{150, 95, 10, 255});
  canvas.FillAll([&](Vec2 p) { return sdf::Union(sdf::Polygon(p, body), sdf::Circle(p, b.P(50, 24), b.L(17))); },
                 VerticalGradient(0, b.h, Color{240, 80, 70, 255}, Color{170, 25, 35, 255}));
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, b.P(50, 24), b.L(7)); }, Color{255, 225, 120, 255});
}

void WheelArt::SpinButton(PixelCanvas& canvas) {
  float w = float(canvas.width()), h = float(canvas.height());
  float r = std::min(w, h) * 0.3f;
  auto rect = [&](Vec2 p, float inset) {
    // The radius shrinks with the inset to keep the corners parallel, but not below 1.
    return sdf::RoundBox(p, {w / 2, h / 2}, {w / 2 - inset, h / 2 - inset}, std::max(r - inset, 1.0f));
  };
  canvas.FillAll([&](Vec2 p) { return rect(p, 0); }, Color{120, 62, 8, 255});
  // Stopping 6 pixels above the bottom leaves the dark base visible as a lower lip.
  canvas.FillAll([&](Vec2 p) { return sdf::Intersect(rect(p, 2), p.y - (h - 6)); },
                 VerticalGradient(0, h, Color{255, 206, 70, 255}, Color{222, 118, 20, 255}));
  // A faint white layer over the upper 45% makes the shine; it must come after the face.
  canvas.FillAll([&](Vec2 p) { return sdf::Intersect(rect(p, 5), p.y - h * 0.45f); }, Color{255, 255, 255, 60});
}

}  // namespace render
