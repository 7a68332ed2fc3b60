#pragma once

namespace engine {

/// A point or size in the 2D design space (canvas units; x right, y down).
struct Vec2 {
  float x = 0;
  float y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

/// Scale keeps a z component so that a change of width and height leaves the depth as it was.
struct Vec3 {
  float x = 1;
  float y = 1;
  float z = 1;
  friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

/// An RGBA colour, each channel 0..255.
struct Color {
  unsigned char r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(Color p, Color q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }
};

/// Linear interpolation between two points; t in [0, 1].
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace engine
