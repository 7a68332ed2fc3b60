/*
 * Animates an empty seat's ring and face from the time since the component was enabled, computing
 * each frame afresh from that time.
 */
#include "matchmaking/SearchIndicator.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace matchmaking {

void SearchIndicator::OnEnable() {
  startedAt = engine().time();
  SetUpdating(true);
  Update();
}

void SearchIndicator::OnDisable() { SetUpdating(false); }

float SearchIndicator::RingFill(double seconds) { return static_cast<float>(0.5 + 0.3 * std::sin(seconds * 3.0)); }

size_t SearchIndicator::FaceAt(double seconds, size_t count) {
  if (count == 0 || seconds < 0) return 0;
  // With four faces, 1.3 seconds gives 4, which wraps to face 0.
  return static_cast<size_t>(seconds / kFaceSeconds) % count;
}

void SearchIndicator::Update() {
  const double t = engine().time() - startedAt;
  if (ring) {
    ring->fillAmount = RingFill(t);
    // At 2 seconds the ring has turned 480 degrees, which wraps to 120.
    ring->gameObject()->transform.rotation = static_cast<float>(std::fmod(t * kTurnDegreesPerSecond, 360.0));
  }
  if (face && !faces.empty()) face->sprite = faces[(FaceAt(t, faces.size()) + faceOffset) % faces.size()];
}

}  // namespace matchmaking
