/*
 * Paints round avatars by stacking signed distance shapes, where negative means inside, so a later
 * Draw covers an earlier one and the order of calls is the depth of the picture. Paint wraps the
 * index, sets up one Painter on the canvas and hands it to PaintPerson with a row of kPeople, or
 * to one of the animal painters. Positions are written in the 100 x 100 units of ArtBox with y
 * growing downwards; Painter turns them into pixels and clips what it draws to the round picture.
 * Frame works apart from this and fills the canvas directly, without the clip.
 */
#include "render/art/AvatarArt.h"

#include <array>
#include <cmath>
#include <vector>

#include "render/art/ArtBox.h"
#include "render/art/Sdf.h"

namespace render {

using engine::Color;
using engine::Vec2;

namespace {

enum class Hair { None, Short, Long, Bun, Spiky, Cap, Curly };
enum class Extra { None, Glasses, Beard, Freckles, Bow };

// One row of choices for PaintPerson. hairColor also colours the cap and is unused for Hair::None,
// while a beard takes its colour from skin, so a bald, bearded person can leave hairColor at zero.
struct Person {
  Color background;
  Color skin;
  Hair hair;
  Color hairColor;
  Extra extra;
  Color shirt;
};

// The row number is the avatar index, and Paint numbers the animals from the table's size onwards.
// An added row therefore moves the animals up by one, and kCount has to grow with it: with 11 rows
// and kCount still 16, index 15 would give the robot and the frog could not be reached.
const std::array<Person, 10> kPeople{{
    {{120, 190, 240, 255}, {245, 205, 170, 255}, Hair::Short, {70, 45, 25, 255}, Extra::None, {40, 90, 200, 255}},
    {{250, 170, 190, 255}, {240, 195, 160, 255}, Hair::Long, {230, 180, 60, 255}, Extra::Bow, {200, 50, 110, 255}},
    {{150, 220, 150, 255}, {150, 100, 70, 255}, Hair::Curly, {30, 20, 15, 255}, Extra::None, {240, 150, 30, 255}},
    {{255, 210, 110, 255}, {250, 215, 185, 255}, Hair::Spiky, {200, 60, 30, 255}, Extra::Freckles, {30, 140, 90, 255}},
    {{180, 160, 240, 255}, {200, 150, 110, 255}, Hair::Bun, {40, 30, 30, 255}, Extra::Glasses, {90, 60, 170, 255}},
    {{110, 210, 210, 255}, {235, 190, 150, 255}, Hair::Cap, {200, 40, 40, 255}, Extra::None, {240, 240, 240, 255}},
    {{240, 150, 120, 255}, {120, 80, 55, 255}, Hair::Short, {20, 15, 10, 255}, Extra::Beard, {60, 60, 70, 255}},
    {{200, 230, 120, 255}, {250, 220, 195, 255}, Hair::Long, {90, 50, 30, 255}, Extra::Glasses, {30, 110, 160, 255}},
    {{170, 200, 255, 255}, {225, 180, 140, 255}, Hair::None, {0, 0, 0, 0}, Extra::Beard, {180, 40, 40, 255}},
    {{255, 190, 230, 255}, {180, 125, 90, 255}, Hair::Bun, {230, 90, 150, 255}, Extra::Bow, {250, 200, 40, 255}},
}};

constexpr Color kInk{35, 30, 35, 255};
constexpr Color kWhite{255, 255, 255, 255};

Color Darker(Color c, float t) { return Mix(c, Color{0, 0, 0, 255}, t); }

// Everything an avatar draws stays inside its round picture.
struct Painter {
  PixelCanvas& canvas;
  ArtBox b;
  Vec2 centre;
  float radius;
  // Members are initialised in the order they are declared, so b must stay above centre and
  // radius, which are computed from it. On a 200 x 100 canvas the scales are 2 and 1: centre is
  // (100, 50) and radius is 48, because L takes the smaller scale.
  explicit Painter(PixelCanvas& c) : canvas(c), b(c), centre(b.P(50, 50)), radius(b.L(48)) {}
  template <class Shape>
  void Draw(Shape shape, Color color) {
    // Local copies let the lambda below hold plain values instead of capturing this.
    Vec2 cc = centre;
    float rr = radius;
    // Intersecting with the picture's circle trims whatever sticks out, so painters may place
    // shapes across the rim, as the shoulders centred at y 100 do.
    canvas.FillAll([=](Vec2 p) { return sdf::Intersect(shape(p), sdf::Circle(p, cc, rr)); }, color);
  }
  Vec2 P(float x, float y) const { return b.P(x, y); }
  float L(float v) const { return b.L(v); }
};

// Draws two dark discs at 50 - spread and 50 + spread, each with a white glint. The glint's offset
// and radius are shares of size, so it keeps its place in eyes of different sizes; it moves to the
// right in both eyes, not mirrored.
void Eyes(Painter& d, float y, float spread, float size) {
  for (float x : {50 - spread, 50 + spread}) {
    Vec2 e = d.P(x, y);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, e, d.L(size)); }, kInk);
    Vec2 glint = d.P(x + size * 0.3f, y - size * 0.35f);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, glint, d.L(size * 0.35f)); }, kWhite);
  }
}

void Smile(Painter& d, Vec2 centre, float r, float thickness) {
  // The ring is kept only where cut - p.y is negative, which is below the cut, and that leaves the
  // lower arc as a mouth. With centre.y 58 and r 9 the cut lies at 59.35. Unlike Eyes, this takes
  // centre, r and thickness already converted to pixels.
  float cut = centre.y + r * 0.15f;
  d.Draw([=](Vec2 p) { return sdf::Intersect(sdf::Ring(p, centre, r, thickness), cut - p.y); }, kInk);
}

void PaintPerson(Painter& d, const Person& who) {
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, who.background);
  Vec2 head = d.P(50, 50);
  float hr = d.L(25);
  // Long hair and the bun go behind the head, so they must be painted before it; the switch
  // further down adds the part that lies on top.
  if (who.hair == Hair::Long)
    d.Draw([&](Vec2 p) { return sdf::RoundBox(p, d.P(50, 58), {d.b.sx * 31, d.b.sy * 30}, d.L(26)); }, who.hairColor);
  if (who.hair == Hair::Bun) d.Draw([&](Vec2 p) { return sdf::Circle(p, d.P(50, 19), d.L(11)); }, who.hairColor);
  // Shoulders, neck and head.
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 100), {d.b.sx * 38, d.b.sy * 26}); }, who.shirt);
  d.Draw(
      [&](Vec2 p) {
        return sdf::RoundBox(p, d.P(50, 73), {d.b.sx * 8, d.b.sy * 8}, d.L(3));
      },
      Darker(who.skin, 0.12f));
  // The head's edge is 25 units from its centre, at x 25 and 75, so these ears sit almost on it.
  // The head is painted next and hides their inner halves.
  for (float x : {24.5f, 75.5f}) {
    Vec2 ear = d.P(x, 52);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, ear, d.L(5.5f)); }, Darker(who.skin, 0.06f));
  }
  d.Draw([&](Vec2 p) { return sdf::Circle(p, head, hr); }, who.skin);
  // Hair on top of the head.
  switch (who.hair) {
    case Hair::Short:
    case Hair::Long:
    case Hair::Bun:
      d.Draw(
          [&](Vec2 p) {
            // A circle slightly larger than the head is cut to the part above y 40, which leaves
            // the face free. The union with the small circle at (31, 43) lets the hair reach lower
            // there, as a lock on one side.
            return sdf::Intersect(sdf::Circle(p, head, hr + d.L(2)),
                                  sdf::Union(p.y - d.P(0, 40).y, sdf::Circle(p, d.P(31, 43), d.L(6))));
          },
          who.hairColor);
      break;
    case Hair::Spiky: {
      // The outline runs from left to right over tips and valleys, then closes through (50, 38),
      // which lifts the hairline over the forehead between the two ends at y 46.
      std::vector<Vec2> spikes{d.P(24, 46), d.P(26, 22), d.P(36, 30), d.P(42, 14), d.P(51, 27),
                               d.P(60, 13), d.P(65, 28), d.P(76, 20), d.P(76, 46), d.P(50, 38)};
      d.Draw([=](Vec2 p) { return sdf::Polygon(p, spikes); }, who.hairColor);
      break;
    }
    case Hair::Curly:
      for (int i = 0; i < 7; ++i) {
        // The angle runs from pi to 2 pi, where the sine is negative and, with y growing
        // downwards, points up. On a 100 x 100 canvas the first curl is at about (26, 48), the
        // fourth at the crown near (50, 27), and the seventh mirrors the first.
        float a = 3.14159f * (1.0f + i / 6.0f);
        Vec2 c{head.x + std::cos(a) * hr * 0.95f, head.y + std::sin(a) * hr * 0.85f - d.L(2)};
        d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(9)); }, who.hairColor);
      }
      break;
    case Hair::Cap:
      d.Draw([&](Vec2 p) { return sdf::Intersect(sdf::Circle(p, head, hr + d.L(1.5f)), p.y - d.P(0, 40).y); },
             who.hairColor);
      // The brim is centred at x 60 and reaches from 38 to 82, past the head's edge at 75, so the
      // cap looks to the right. It is painted after the crown to lie over its lower edge.
      d.Draw(
          [&](Vec2 p) {
            return sdf::RoundBox(p, d.P(60, 40), {d.b.sx * 22, d.b.sy * 3}, d.L(3));
          },
          Darker(who.hairColor, 0.2f));
      break;
    case Hair::None:
      break;
  }
  Eyes(d, 53, 9, 3.4f);
  Smile(d, d.P(50, 58), d.L(9), d.L(2.6f));
  // Cheeks.
  for (float x : {36.0f, 64.0f}) {
    Vec2 c = d.P(x, 62);
    // The low alpha lets the skin colour show through, so one cheek colour serves all the skin
    // tones.
    d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(4)); }, Color{240, 110, 110, 90});
  }
  switch (who.extra) {
    case Extra::Glasses:
      for (float x : {41.0f, 59.0f}) {
        // The lens centres match the eyes that Eyes drew at 50 - 9 and 50 + 9 on y 53. Move both
        // together, or the glasses will sit beside the eyes.
        Vec2 c = d.P(x, 53);
        d.Draw([=](Vec2 p) { return sdf::Ring(p, c, d.L(7), d.L(2)); }, kInk);
      }
      d.Draw([&](Vec2 p) { return sdf::Segment(p, d.P(47, 52), d.P(53, 52), d.L(1)); }, kInk);
      break;
    case Extra::Beard:
      d.Draw(
          [&](Vec2 p) {
            float below = d.P(0, 58).y - p.y;  // inside below the nose line
            // The beard is painted after the mouth and would cover it. Subtracting the ellipse
            // around (50, 64) leaves a hole through which the smile shows.
            return sdf::Subtract(sdf::Intersect(sdf::Circle(p, head, hr + d.L(1)), below),
                                 sdf::Ellipse(p, d.P(50, 64), {d.b.sx * 8, d.b.sy * 3.5f}));
          },
          Darker(who.skin, 0.55f));
      break;
    case Extra::Freckles:
      for (auto [x, y] :
           std::array<std::array<float, 2>, 6>{{{35, 59}, {39, 62}, {34, 64}, {61, 59}, {65, 62}, {66, 58}}}) {
        Vec2 c = d.P(x, y);
        d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(1.2f)); }, Color{170, 100, 60, 255});
      }
      break;
    case Extra::Bow: {
      // Both triangles share the tip (62, 27), and the darker knot drawn last covers the joint.
      std::vector<Vec2> left{d.P(62, 27), d.P(72, 20), d.P(72, 34)}, right{d.P(62, 27), d.P(52, 20), d.P(52, 34)};
      Color bow{230, 40, 90, 255};
      // Taking 1 off a distance grows the shape by one pixel and rounds its corners. This is in
      // pixels, not box units, so it does not scale with the canvas.
      d.Draw([=](Vec2 p) { return sdf::Polygon(p, left) - 1; }, bow);
      d.Draw([=](Vec2 p) { return sdf::Polygon(p, right) - 1; }, bow);
      d.Draw([&](Vec2 p) { return sdf::Circle(p, d.P(62, 27), d.L(3)); }, Darker(bow, 0.2f));
      break;
    }
    case Extra::None:
      break;
  }
}

// left, right and r are in pixels. The callers paint the head afterwards, which hides the part of
// the ears that reaches into it.
void Ears(Painter& d, Vec2 left, Vec2 right, float r, Color outer, Color inner) {
  for (Vec2 e : {left, right}) {
    d.Draw([=](Vec2 p) { return sdf::Circle(p, e, r); }, outer);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, e, r * 0.55f); }, inner);
  }
}

void PointedEars(Painter& d, float spread, Color outer, Color inner) {
  for (float side : {-1.0f, 1.0f}) {
    // Multiplying by side mirrors the ear about x 50. With spread 22 the right ear has its corners
    // at (58, 36), (76, 12) and (78, 44); the head painted later covers its base.
    std::vector<Vec2> ear{d.P(50 + side * (spread - 14), 36), d.P(50 + side * (spread + 4), 12),
                          d.P(50 + side * (spread + 6), 44)};
    std::vector<Vec2> in{d.P(50 + side * (spread - 7), 36), d.P(50 + side * (spread + 3), 20),
                         d.P(50 + side * (spread + 4), 40)};
    d.Draw([=](Vec2 p) { return sdf::Polygon(p, ear) - 1; }, outer);
    d.Draw([=](Vec2 p) { return sdf::Polygon(p, in); }, inner);
  }
}

void Whiskers(Painter& d) {
  for (float side : {-1.0f, 1.0f})
    for (float dy : {-3.0f, 2.0f}) {
      // dy counts for 0.5 at the inner end and 1.6 at the outer end, so the whiskers fan out. For
      // dy -3 the line rises from y 62.5 to 57.2; for dy 2 it stays nearly level, from 65 to 65.2.
      Vec2 a = d.P(50 + side * 10, 64 + dy * 0.5f), e = d.P(50 + side * 30, 62 + dy * 1.6f);
      d.Draw([=](Vec2 p) { return sdf::Segment(p, a, e, d.L(0.9f)); }, kInk);
    }
}

void PaintCat(Painter& d) {
  Color fur{250, 160, 70, 255};
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{120, 90, 200, 255});
  PointedEars(d, 22, fur, Color{250, 190, 200, 255});
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 56), {d.b.sx * 30, d.b.sy * 26}); }, fur);
  for (float x : {40.0f, 60.0f}) {
    Vec2 s = d.P(x, 36);
    d.Draw([=](Vec2 p) { return sdf::Segment(p, s, {s.x, s.y + d.L(8)}, d.L(2)); }, Darker(fur, 0.25f));
  }
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 66), {d.b.sx * 14, d.b.sy * 9}); }, Color{255, 240, 225, 255});
  Eyes(d, 53, 11, 4);
  std::vector<Vec2> nose{d.P(46, 60), d.P(54, 60), d.P(50, 65)};
  d.Draw([=](Vec2 p) { return sdf::Polygon(p, nose); }, Color{230, 100, 130, 255});
  Whiskers(d);
}

void PaintBear(Painter& d) {
  Color fur{150, 100, 60, 255};
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{130, 210, 190, 255});
  Ears(d, d.P(28, 30), d.P(72, 30), d.L(11), fur, Color{220, 170, 130, 255});
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.P(50, 56), d.L(29)); }, fur);
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 66), {d.b.sx * 14, d.b.sy * 11}); }, Color{225, 185, 145, 255});
  Eyes(d, 52, 11, 3.8f);
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 61), {d.b.sx * 5.5f, d.b.sy * 4}); }, kInk);
  Smile(d, d.P(50, 65), d.L(5), d.L(1.8f));
}

void PaintFox(Painter& d) {
  Color fur{240, 110, 30, 255};
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{250, 225, 140, 255});
  PointedEars(d, 20, fur, Color{60, 40, 40, 255});
  std::vector<Vec2> face{d.P(18, 44), d.P(50, 30), d.P(82, 44), d.P(50, 82)};
  // Growing the four-cornered outline by 5 units rounds the pointed snout and cheeks. The same is
  // done with 3 units for the pale patch, whose upper edge dips to y 58 in the middle and so lets
  // the fur run down between the cheeks.
  d.Draw([=](Vec2 p) { return sdf::Polygon(p, face) - d.L(5); }, fur);
  std::vector<Vec2> cheeks{d.P(22, 52), d.P(50, 58), d.P(78, 52), d.P(50, 82)};
  d.Draw([=](Vec2 p) { return sdf::Polygon(p, cheeks) - d.L(3); }, Color{255, 245, 235, 255});
  Eyes(d, 50, 12, 3.6f);
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.P(50, 76), d.L(4.5f)); }, kInk);
}

void PaintPanda(Painter& d) {
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{160, 220, 120, 255});
  Ears(d, d.P(27, 29), d.P(73, 29), d.L(10), kInk, kInk);
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 56), {d.b.sx * 30, d.b.sy * 27}); }, kWhite);
  for (float side : {-1.0f, 1.0f}) {
    Vec2 c = d.P(50 + side * 11, 53);
    d.Draw([=](Vec2 p) { return sdf::Ellipse(p, c, {d.b.sx * 7, d.b.sy * 9}); }, kInk);
    // The patch is already kInk, so an eye disc from Eyes would vanish in it; a white dot is used
    // instead, one unit nearer the middle than the patch.
    Vec2 e = d.P(50 + side * 10, 52);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, e, d.L(2.6f)); }, kWhite);
  }
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 64), {d.b.sx * 5, d.b.sy * 3.5f}); }, kInk);
  Smile(d, d.P(50, 67), d.L(4.5f), d.L(1.6f));
}

void PaintRobot(Painter& d) {
  Color metal{170, 185, 200, 255};
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{60, 70, 110, 255});
  d.Draw([&](Vec2 p) { return sdf::Segment(p, d.P(50, 26), d.P(50, 14), d.L(1.8f)); }, metal);
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.P(50, 13), d.L(4.5f)); }, Color{250, 80, 80, 255});
  d.Draw([&](Vec2 p) { return sdf::RoundBox(p, d.P(50, 55), {d.b.sx * 28, d.b.sy * 26}, d.L(9)); }, metal);
  d.Draw(
      [&](Vec2 p) {
        return sdf::RoundBox(p, d.P(50, 50), {d.b.sx * 22, d.b.sy * 12}, d.L(5));
      },
      Color{30, 40, 60, 255});
  for (float x : {40.0f, 60.0f}) {
    Vec2 c = d.P(x, 50);
    d.Draw([=](Vec2 p) { return sdf::RoundBox(p, c, {d.b.sx * 5, d.b.sy * 4}, d.L(2)); }, Color{80, 240, 240, 255});
  }
  for (int i = 0; i < 4; ++i) {
    // Four teeth at x 38, 46, 54 and 62, which is symmetrical about 50.
    Vec2 c = d.P(38 + i * 8.0f, 70);
    d.Draw([=](Vec2 p) { return sdf::RoundBox(p, c, {d.b.sx * 2.5f, d.b.sy * 3}, d.L(1)); }, Color{80, 90, 110, 255});
  }
}

void PaintFrog(Painter& d) {
  Color skin{90, 190, 70, 255};
  d.Draw([&](Vec2 p) { return sdf::Circle(p, d.centre, d.radius); }, Color{120, 200, 250, 255});
  // The eyes come before the head, which then overlaps their lower rims so that they bulge from
  // its top. On a square canvas the head's edge at x 34 is near y 42, while the white reaches y 44
  // and the pupil ends at 41.5, so the pupil stays whole.
  for (float x : {34.0f, 66.0f}) {
    Vec2 c = d.P(x, 36);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(12)); }, skin);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(8)); }, kWhite);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, {c.x, c.y + d.L(1)}, d.L(4.5f)); }, kInk);
  }
  d.Draw([&](Vec2 p) { return sdf::Ellipse(p, d.P(50, 62), {d.b.sx * 36, d.b.sy * 22}); }, skin);
  Smile(d, d.P(50, 56), d.L(18), d.L(2.4f));
  for (float x : {44.0f, 56.0f}) {
    Vec2 c = d.P(x, 55);
    d.Draw([=](Vec2 p) { return sdf::Circle(p, c, d.L(1.5f)); }, Darker(skin, 0.5f));
  }
}

}  // namespace

void AvatarArt::Paint(PixelCanvas& canvas, int index) {
  // The remainder of a negative number is negative in C++, so kCount is added before the second
  // remainder: -1 becomes 15 and 16 becomes 0.
  index = ((index % kCount) + kCount) % kCount;
  Painter d(canvas);
  if (index < int(kPeople.size())) return PaintPerson(d, kPeople[size_t(index)]);
  // What is left after the people selects the animal: 10 gives case 0, the cat, and 15 gives 5,
  // which falls to default, the frog.
  switch (index - int(kPeople.size())) {
    case 0:
      return PaintCat(d);
    case 1:
      return PaintBear(d);
    case 2:
      return PaintFox(d);
    case 3:
      return PaintPanda(d);
    case 4:
      return PaintRobot(d);
    default:
      return PaintFrog(d);
  }
}

void AvatarArt::Frame(PixelCanvas& canvas) {
  ArtBox b(canvas);
  Vec2 c = b.P(50, 50);
  // The wider dark ring goes first. The white one has the same radius but is thinner, so a dark
  // edge stays visible on both sides of it.
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(46), b.L(8)); }, Color{40, 40, 50, 160});
  canvas.FillAll([&](Vec2 p) { return sdf::Ring(p, c, b.L(46), b.L(6)); }, Color{255, 255, 255, 255});
}

}  // namespace render
