#pragma once
#include <chrono>
#include <cstdint>

namespace engine {

class Engine;

/// Frames of 1/60 s advanced by hand: what tests use to move time forward.
class VirtualClock {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  explicit VirtualClock(Engine& engine) : engine(engine) {}
  /// Runs as many 1/60 s frames as fit in `seconds` (at least one when seconds > 0).
  void Advance(double seconds);
  void Frames(int count);
  /// Advances frame by frame until `done` holds or `maxSeconds` of game time pass; returns done().
  template <class Pred>
  bool AdvanceUntil(Pred done, double maxSeconds) {
    double end = elapsedTarget() + maxSeconds;
    while (!done()) {
      if (elapsedTarget() >= end) return false;
      Frames(1);
    }
    return true;
  }

 private:
  double elapsedTarget() const;
  Engine& engine;
};

/// Jumps straight to the next due timer or tween end: a simulation runs as fast as its logic.
class EventDrivenClock {
 public:
  explicit EventDrivenClock(Engine& engine) : engine(engine) {}
  /// Runs one frame at the next due time; false when nothing is scheduled.
  bool RunNext();
  /// Runs frames until `done` holds, nothing is scheduled, or `maxFrames` ran; returns done().
  template <class Pred>
  bool RunUntil(Pred done, uint64_t maxFrames) {
    for (uint64_t i = 0; i < maxFrames && !done(); ++i)
      if (!RunNext()) break;
    return done();
  }

 private:
  Engine& engine;
};

/// Wall time for the app's frame loop.
class RealClock {
 public:
  RealClock() : last(std::chrono::steady_clock::now()) {}
  /// Seconds since the previous call (capped, so a stall does not skip the game ahead).
  double Tick(double maxDelta = 0.1);

 private:
  std::chrono::steady_clock::time_point last;
};

}  // namespace engine
