#pragma once
#include <vector>

#include "engine/Math.h"

/// Signed distances to simple shapes (negative inside), in the units of the points given.
namespace render::sdf {

float Circle(engine::Vec2 p, engine::Vec2 centre, float radius);
/// An axis-aligned box with rounded corners, by centre and half size.
float RoundBox(engine::Vec2 p, engine::Vec2 centre, engine::Vec2 halfSize, float radius);
/// An ellipse (approximate distance, exact on the outline).
float Ellipse(engine::Vec2 p, engine::Vec2 centre, engine::Vec2 radii);
/// A thick line with round ends.
float Segment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b, float halfWidth);
/// A closed polygon (any winding, simple).
float Polygon(engine::Vec2 p, const std::vector<engine::Vec2>& points);
/// A ring of the given radius and thickness.
float Ring(engine::Vec2 p, engine::Vec2 centre, float radius, float thickness);
/// The points of a star with `points` tips, the first pointing up.
std::vector<engine::Vec2> StarPoints(engine::Vec2 centre, float outer, float inner, int points);

inline float Union(float a, float b) { return a < b ? a : b; }
inline float Subtract(float a, float b) { return a > -b ? a : -b; }
inline float Intersect(float a, float b) { return a > b ? a : b; }

}  // namespace render::sdf
