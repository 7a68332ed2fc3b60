#include "shell/scenes/WheelSpokes.h"

#include <cmath>

#include "engine/GameObject.h"

namespace shell {

void WheelSpokes::Place() {
  constexpr float kDegrees = 3.14159265358979f / 180.0f;
  float wheelAngle = gameObject()->transform.rotation;
  for (auto& spoke : spokes) {
    float a = (spoke.angle + wheelAngle) * kDegrees;
    // y grows downwards on the canvas: straight up is -y, clockwise turns towards +x.
    spoke.object->transform.position = {std::sin(a) * spoke.radius, -std::cos(a) * spoke.radius};
    // The wheel's own rotation is added when drawing, so each spoke keeps only its place's angle.
    spoke.object->transform.rotation = spoke.angle;
  }
}

}  // namespace shell
