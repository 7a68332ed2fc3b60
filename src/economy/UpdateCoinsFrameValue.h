#pragma once
#include "engine/Component.h"

namespace engine {
class Text;
}

namespace economy {

/// A coin counter label: every 0.2 seconds it shows the profile's coins when they changed.
class UpdateCoinsFrameValue : public engine::Component {
 public:
  explicit UpdateCoinsFrameValue(engine::Text* text) : text(text) {}
  void Start() override;
  /// Compares and shows (also what the timer calls).
  void Refresh();

  int currentValue = -1;
  engine::Text* text = nullptr;

 private:
  void Schedule();
};

}  // namespace economy
