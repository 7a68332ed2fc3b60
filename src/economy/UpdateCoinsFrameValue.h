#pragma once
#include "engine/Component.h"

namespace engine {
class Text;
}

namespace economy {

/// A coin counter label: it shows the profile's coins when they changed, looking at every frame
/// the game runs and, at rest, once a second.
class UpdateCoinsFrameValue : public engine::Component {
 public:
  explicit UpdateCoinsFrameValue(engine::Text* text) : text(text) {}
  static constexpr double kBackstopSeconds = 1.0;
  void Start() override;
  void Update() override;
  /// Compares and shows (also what the timer calls).
  void Refresh();

  int currentValue = -1;
  engine::Text* text = nullptr;

 private:
  void Schedule();
};

}  // namespace economy
