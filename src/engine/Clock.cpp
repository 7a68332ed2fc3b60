#include "engine/Clock.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace engine {

void VirtualClock::Advance(double seconds) {
  int count = static_cast<int>(std::ceil(seconds / kFrame - 1e-9));
  Frames(std::max(count, seconds > 0 ? 1 : 0));
}

void VirtualClock::Frames(int count) {
  for (int i = 0; i < count; ++i) engine.Step(kFrame);
}

double VirtualClock::elapsedTarget() const { return engine.time(); }

bool EventDrivenClock::RunNext() {
  double due = engine.NextDueTime();
  if (std::isinf(due)) {
    // Nothing is scheduled, but a scene load or pending Start may still be waiting for a frame.
    if (engine.scenes().loadPending()) {
      engine.Step(0);
      return true;
    }
    return false;
  }
  engine.Step(std::max(0.0, due - engine.time()));
  return true;
}

double RealClock::Tick(double maxDelta) {
  auto t = std::chrono::steady_clock::now();
  double dt = std::chrono::duration<double>(t - last).count();
  last = t;
  return std::min(dt, maxDelta);
}

}  // namespace engine
