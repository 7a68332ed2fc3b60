#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Image;
}

namespace matchmaking {

/// The searching look of an empty seat on the match-up screen: a ring that turns and breathes
/// around faces that flick by, so the screen shows it is looking for someone. Runs only while its
/// seat is shown empty.
class SearchIndicator : public engine::Component {
 public:
  static constexpr float kTurnDegreesPerSecond = 240;
  static constexpr double kFaceSeconds = 0.3;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// The ring's share of a full circle at `seconds` into the search (between 0.2 and 0.8).
  static float RingFill(double seconds);
  /// Which of `count` faces shows at `seconds` (each for kFaceSeconds, in turn).
  static size_t FaceAt(double seconds, size_t count);

  engine::Image* ring = nullptr;
  engine::Image* face = nullptr;
  std::vector<std::string> faces;
  /// Where this seat starts in the faces, so neighbouring seats do not show the same one.
  size_t faceOffset = 0;

 private:
  double startedAt = 0;
};

}  // namespace matchmaking
