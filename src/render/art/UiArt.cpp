#include "render/art/UiArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/art/ArtBox.h"
#include "render/art/Sdf.h"

namespace render {

using engine::Color;
using engine::Vec2;

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kInk{35, 30, 35, 255};
constexpr Color kGold{250, 200, 40, 255};
constexpr Color kGoldDark{190, 120, 10, 255};

// Alpha is mixed towards 255 as well, so a translucent colour would also become more opaque.
Color Darker(Color c, float t) { return Mix(c, Color{0, 0, 0, 255}, t); }

// A rounded rectangle filling the canvas less an inset, in pixels.
float Rect(const PixelCanvas& c, Vec2 p, float inset, float radius) {
  // The inset shrinks the box but not the radius. Callers take the same inset off the radius,
  // which keeps inner and outer corners parallel.
  float w = float(c.width()), h = float(c.height());
  return sdf::RoundBox(p, {w / 2, h / 2}, {w / 2 - inset, h / 2 - inset}, radius);
}

// Corner radii are derived from the shorter side, so a very wide widget does not get oversized
// corners.
float Short(const PixelCanvas& c) { return float(std::min(c.width(), c.height())); }

}  // namespace

void UiArt::TimerRing(PixelCanvas& canvas) {
  // A dark edge keeps the ring apart from an avatar frame of the same tint.
  ArtBox b(canvas);
  // This band spans 40 to 50 and the white one below 42.25 to 48.75, so a dark line shows on both
  // sides.
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, b.P(50, 50), b.L(45), b.L(10)); }, Color{30, 30, 40, 230});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, b.P(50, 50), b.L(45.5f), b.L(6.5f)); }, kWhite);
}

void UiArt::Crown(PixelCanvas& canvas) {
  ArtBox b(canvas);
  std::vector<Vec2> crown{b.P(10, 80), b.P(6, 28), b.P(30, 52), b.P(50, 16), b.P(70, 52), b.P(94, 28), b.P(90, 80)};
  // Subtracting from the distance grows the crown outwards by that amount, which makes the dark
  // outline.
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, crown) - b.L(4); }, Darker(kGoldDark, 0.3f));
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, crown); },
                 VerticalGradient(0, b.h, Color{255, 240, 140, 255}, kGold));
  canvas.FillAll([&](Vec2 p) { return sdf::RoundBox(p, b.P(50, 80), {b.sx * 42, b.sy * 8}, b.L(3)); }, kGoldDark);
  // These are the three upper tips of the polygon above; move them together.
  for (auto [x, y] : std::vector<std::array<float, 2>>{{6, 28}, {50, 16}, {94, 28}}) {
    Vec2 c = b.P(x, y);
    canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(6)); }, kGold);
  }
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, b.P(50, 62), b.L(7)); }, Color{220, 40, 60, 255});
}

void UiArt::PlaceBadge(PixelCanvas& canvas, int place) {
  static const Color medals[] = {{250, 200, 40, 255}, {200, 205, 215, 255}, {215, 140, 80, 255}, {140, 150, 165, 255}};
  // Places past 4 share the last medal, and anything below 1 takes the first.
  Color medal = medals[std::clamp(place, 1, 4) - 1];
  ArtBox b(canvas);
  // Ribbon tails below the medal.
  for (float side : {-1.0f, 1.0f}) {
    // `side` mirrors the tail about x = 50: its outer corner lands at 12 or 88. The tails are
    // painted first so that the medal hides their tops.
    std::vector<Vec2> tail{b.P(50 + side * 6, 60), b.P(50 + side * 30, 62), b.P(50 + side * 38, 98),
                           b.P(50 + side * 26, 90), b.P(50 + side * 16, 98)};
    canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, tail); },
                   side < 0 ? Color{40, 110, 220, 255} : Color{220, 50, 60, 255});
  }
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, b.P(50, 44), b.L(40)); }, Darker(medal, 0.35f));
  // The disc's lower edge is at 44 + 36 = 80, which is where the gradient ends.
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, b.P(50, 44), b.L(36)); },
                 VerticalGradient(0, b.h * 0.8f, Mix(medal, kWhite, 0.4f), Darker(medal, 0.1f)));
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, b.P(50, 44), b.L(29), b.L(2)); }, Darker(medal, 0.25f));
}

void UiArt::LeftRoom(PixelCanvas& canvas) {
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(46)); }, Color{20, 20, 25, 170});
  // A door with an arrow leaving through it.
  canvas.FillAll(
      [&](Vec2 p) {
        // Taking the smaller box out of the larger leaves a frame 5 units thick on every side.
        return sdf::Subtract(sdf::RoundBox(p, b.P(40, 50), {b.sx * 14, b.sy * 22}, b.L(2)),
                             sdf::RoundBox(p, b.P(40, 50), {b.sx * 9, b.sy * 17}, b.L(1)));
      },
      kWhite);
  canvas.FillAll([&](Vec2 p) { return sdf::Segment(p, b.P(44, 50), b.P(68, 50), b.L(3.5f)); }, Color{255, 90, 80, 255});
  // The head starts at 64, before the shaft ends at 68, so no gap shows between them.
  std::vector<Vec2> head{b.P(80, 50), b.P(64, 38), b.P(64, 62)};
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, head) - 1; }, Color{255, 90, 80, 255});
}

void UiArt::HomeLock(PixelCanvas& canvas) {
  ArtBox b(canvas);
  // The second distance is negative above y = 48 and keeps only the upper part of the ring. The
  // lock body starts at 66 - 26 = 40, so it covers the cut ends and must be painted afterwards.
  canvas.FillAll([&](Vec2 p) { return sdf::Intersect(sdf::Ring(p, b.P(50, 40), b.L(20), b.L(9)), p.y - b.P(0, 48).y); },
                 Color{120, 125, 140, 255});
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::RoundBox(p, b.P(50, 66), {b.sx * 33, b.sy * 26}, b.L(7));
      },
      Darker(kGoldDark, 0.3f));
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::RoundBox(p, b.P(50, 66), {b.sx * 29, b.sy * 22}, b.L(5));
      },
      VerticalGradient(b.P(0, 44).y, b.P(0, 90).y, Color{255, 225, 100, 255}, kGoldDark));
  canvas.FillAll(
      [&](Vec2 p) {
        return sdf::Union(sdf::Circle(p, b.P(50, 62), b.L(6)), sdf::Segment(p, b.P(50, 62), b.P(50, 76), b.L(2.8f)));
      },
      kInk);
}

void UiArt::PrizeLabel(PixelCanvas& canvas) {
  // Half the shorter side as radius makes the ends full half circles.
  float r = Short(canvas) / 2;
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 0, r); }, Color{120, 70, 10, 255});
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 2.5f, r - 2.5f); },
                 VerticalGradient(0, float(canvas.height()), Color{255, 230, 120, 255}, Color{225, 150, 20, 255}));
}

void UiArt::Bubble(PixelCanvas& canvas) {
  // Dark with a light rim: chat lines are drawn in the game's light text colour, emoji on top.
  float w = float(canvas.width()), h = float(canvas.height());
  // The body takes the upper 80% of the height and leaves the rest to the tail.
  float bodyH = h * 0.8f;
  float r = std::min(w, bodyH) * 0.3f;
  auto shape = [=](Vec2 p) {
    float body = sdf::RoundBox(p, {w / 2, bodyH / 2}, {w / 2 - 3, bodyH / 2 - 3}, r);
    // The tail begins 3 pixels above the body's lower edge, so the union has no seam. At a height
    // of 100 the body ends at 77 and the tail runs from 74 to 98.
    std::vector<Vec2> tail{{w * 0.18f, bodyH - 6}, {w * 0.36f, bodyH - 6}, {w * 0.12f, h - 2}};
    return sdf::Union(body, sdf::Polygon(p, tail));
  };
  // The rim is the same shape grown by 2 pixels; the margins left in the shape give it room inside
  // the canvas.
  canvas.FillAll([&](Vec2 p) { return shape(p) - 2; }, Color{235, 240, 255, 230});
  canvas.FillAll(shape, VerticalGradient(0, h, Color{58, 66, 100, 240}, Color{34, 40, 66, 240}));
}

void UiArt::Panel(PixelCanvas& canvas) {
  float r = Short(canvas) * 0.16f;
  canvas.FillAllExact([&](Vec2 p) { return Rect(canvas, p, 0, r); }, Color{0, 0, 0, 90});
  canvas.FillAllExact([&](Vec2 p) { return Rect(canvas, p, 2, r - 2); },
                      VerticalGradientRows(0, float(canvas.height()), kWhite, Color{220, 222, 230, 255}));
}

void UiArt::Window(PixelCanvas& canvas) {
  // A deep blue body with a bright title bar: the game's texts are light, so they read on it.
  float h = float(canvas.height());
  float r = Short(canvas) * 0.05f;
  // The title band: an eighth of the window, and never too thin for a title on a short dialog.
  float bar = std::max(h * 0.125f, float(canvas.width()) * 0.14f);
  float edge = std::max(2.0f, Short(canvas) * 0.008f);
  canvas.FillAllExact([&](Vec2 p) { return Rect(canvas, p, 0, r); }, Color{12, 18, 40, 255});
  canvas.FillAllExact([&](Vec2 p) { return Rect(canvas, p, edge, r - edge); },
                      VerticalGradientRows(0, h, Color{52, 66, 128, 255}, Color{30, 38, 82, 255}));
  canvas.FillAllExact([&](Vec2 p) { return sdf::Intersect(Rect(canvas, p, edge, r - edge), p.y - bar); },
                      VerticalGradientRows(0, bar, Color{90, 150, 250, 255}, Color{50, 95, 210, 255}));
  canvas.FillAllExact(
      [&](Vec2 p) { return sdf::Intersect(Rect(canvas, p, edge, r - edge), std::fabs(p.y - bar) - edge / 2); },
      Color{12, 18, 40, 255});
}

void UiArt::Button(PixelCanvas& canvas) {
  float h = float(canvas.height());
  float r = Short(canvas) * 0.3f;
  canvas.FillAllExact([&](Vec2 p) { return Rect(canvas, p, 0, r); }, Color{70, 70, 80, 255});
  canvas.FillAllExact([&](Vec2 p) { return sdf::Intersect(Rect(canvas, p, 2, r - 2), p.y - (h - 6)); },
                      VerticalGradientRows(0, h, kWhite, Color{195, 195, 205, 255}));
  // A lighter band over the top half gives the button its shine.
  canvas.FillAllExact([&](Vec2 p) { return sdf::Intersect(Rect(canvas, p, 5, r - 5), p.y - h * 0.45f); },
                      Color{255, 255, 255, 70});
}

void UiArt::Toggle(PixelCanvas& canvas, bool on) {
  float w = float(canvas.width()), h = float(canvas.height());
  float r = h / 2;
  Color track = on ? Color{60, 190, 90, 255} : Color{150, 155, 165, 255};
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 0, r); }, Darker(track, 0.3f));
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 2, r - 2); }, track);
  // The knob's centre stays one radius from its end: in a 100 by 50 canvas x is 75 when on and 25
  // when off.
  Vec2 knob{on ? w - r : r, r};
  // The shadow sits 2 pixels lower and is 1 pixel larger, so it shows mainly under the knob.
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, {knob.x, knob.y + 2}, r - 3); }, Color{0, 0, 0, 60});
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, knob, r - 4); }, kWhite);
}

void UiArt::Coin(PixelCanvas& canvas) {
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(47)); }, Darker(kGoldDark, 0.25f));
  canvas.FillAll([&](Vec2 p) { return sdf::Circle(p, c, b.L(43)); },
                 VerticalGradient(0, b.h, Color{255, 235, 120, 255}, kGoldDark));
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(32), b.L(3)); }, Color{200, 130, 15, 255});
  // Computed once here, as the fill calls its shape for every pixel. The tips reach 22, clear of
  // the ring's inner edge at 30.5.
  auto star = sdf::StarPoints(c, b.L(22), b.L(10), 5);
  canvas.FillAll([&](Vec2 p) { return sdf::Polygon(p, star); }, Color{255, 245, 190, 255});
}

void UiArt::Dim(PixelCanvas& canvas) {
  // Centres of the border pixels lie half a pixel inside the box, which gives full coverage, so
  // the backdrop has no lighter edge.
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 0, 0); }, Color{0, 0, 0, 170});
}

void UiArt::Rounded(PixelCanvas& canvas) {
  float r = Short(canvas) * 0.2f;
  canvas.FillAll([&](Vec2 p) { return Rect(canvas, p, 0.5f, r); }, kWhite);
}

// Only alpha changes, and it is multiplied, so pixels that were already transparent stay so. The
// disc is centred and follows the shorter side; each row must hold at least width * 4 bytes.
void UiArt::MaskToDisc(unsigned char* rgba, int width, int height, int pitch) {
  const float cx = width / 2.0f, cy = height / 2.0f;
  const float radius = std::min(width, height) / 2.0f;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int x = 0; x < width; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // The fade lies within the last pixel inside the edge: 0.25 pixels from it the coverage is
      // 0.25.
      float cover = std::clamp(radius - d, 0.0f, 1.0f);
      row[x * 4 + 3] = static_cast<unsigned char>(std::lround(row[x * 4 + 3] * cover));
    }
  }
}

}  // namespace render
