/*
 * Measures how far a point lies from the edge of a shape, with the sign telling inside from
 * outside. The functions keep no state, so callers can combine results, or subtract a constant
 * from one to grow the shape by that much.
 */
#include "render/art/Sdf.h"

#include <algorithm>
#include <cmath>

namespace render::sdf {
namespace {
float Length(engine::Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(engine::Vec2 a, engine::Vec2 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

float Circle(engine::Vec2 p, engine::Vec2 c, float r) { return Length(p - c) - r; }

float RoundBox(engine::Vec2 p, engine::Vec2 c, engine::Vec2 half, float r) {
  // A radius above the smaller half size is cut to it, which turns the box into a pill.
  r = std::min({r, half.x, half.y});
  float qx = std::fabs(p.x - c.x) - half.x + r, qy = std::fabs(p.y - c.y) - half.y + r;
  float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
  // Outside the inner box the first term counts; inside it that term is zero and the second gives
  // the depth.
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Ellipse(engine::Vec2 p, engine::Vec2 c, engine::Vec2 radii) {
  engine::Vec2 d{(p.x - c.x) / radii.x, (p.y - c.y) / radii.y};
  float k = Length(d);
  // The centre has no direction to scale along, so the shorter radius stands in.
  if (k == 0) return -std::min(radii.x, radii.y);
  // Scale the normalised distance back by the local radius along the direction.
  engine::Vec2 dir{d.x / k, d.y / k};
  // With radii 4 and 2, a point 6 to the right has k = 1.5 and local = 4, giving 2.
  float local = Length({dir.x * radii.x, dir.y * radii.y});
  return (k - 1) * local;
}

float Segment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b, float halfWidth) {
  engine::Vec2 pa = p - a, ba = b - a;
  float denom = Dot(ba, ba);
  // When both ends coincide t stays 0 and the shape is a disc round a.
  float t = denom > 0 ? std::clamp(Dot(pa, ba) / denom, 0.0f, 1.0f) : 0;
  return Length(pa - ba * t) - halfWidth;
}

float Polygon(engine::Vec2 p, const std::vector<engine::Vec2>& v) {
  // Too few points enclose nothing; the huge distance leaves every pixel uncovered.
  if (v.size() < 3) return 1e9f;
  float d = Dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    engine::Vec2 e = v[j] - v[i], w = p - v[i];
    float t = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
    engine::Vec2 b = w - e * t;
    d = std::min(d, Dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    // Each edge that a horizontal ray from p crosses flips the sign, so an odd number of crossings
    // means inside.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float Ring(engine::Vec2 p, engine::Vec2 c, float r, float thickness) {
  return std::fabs(Length(p - c) - r) - thickness / 2;
}

std::vector<engine::Vec2> StarPoints(engine::Vec2 c, float outer, float inner, int points) {
  std::vector<engine::Vec2> out;
  const float pi = 3.14159265f;
  for (int i = 0; i < points * 2; ++i) {
    float r = (i % 2 == 0) ? outer : inner;
    // y grows downwards, so -pi/2 points up. Five tips give a step of 36 degrees between an outer
    // and an inner point.
    float a = -pi / 2 + i * pi / points;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

}  // namespace render::sdf
