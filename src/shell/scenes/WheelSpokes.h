#pragma once
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace shell {

/// Keeps pictures and labels on a turning wheel: each one sits at its angle and distance from the
/// wheel's centre, turned with the wheel. Child positions do not follow a parent's rotation, so
/// the spokes place them anew every frame from the wheel's current angle.
///
/// It must update after whatever turns the wheel in the same frame, or the labels lag one frame
/// behind the disk: add it after that component (updates run in the order they were asked for).
class WheelSpokes : public engine::Component {
 public:
  /// One thing on the wheel: a child of the wheel object, at `angle` degrees clockwise from
  /// straight up (with the wheel at rest) and `radius` canvas units from the centre.
  struct Spoke {
    engine::GameObject* object = nullptr;
    float angle = 0;
    float radius = 0;
  };

  void Awake() override { SetUpdating(true); }
  void Start() override { Place(); }
  void Update() override { Place(); }
  /// Places every spoke for the wheel's current rotation.
  void Place();

  std::vector<Spoke> spokes;
};

}  // namespace shell
