#pragma once
#include "engine/Math.h"

namespace engine {

/// Placement of an object relative to its parent: position of its centre, scale, rotation about z
/// in degrees, and the size of its rectangle at scale 1 (used for drawing and for hit tests).
struct Transform {
  Vec2 position;
  Vec3 scale;
  float rotation = 0;
  Vec2 size{0, 0};
};

}  // namespace engine
