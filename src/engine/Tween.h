#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/InlineFunction.h"
#include "engine/Math.h"

namespace engine {

class Component;

/// Handle of a running tween.
struct TweenId {
  uint64_t value = 0;
};

/// Linear moves of a 2D point over time, with a per-frame and an end callback. A tween belongs to a
/// component and stops (without its end callback) when that component is destroyed.
class TweenRunner {
 public:
  TweenId Move(Component* owner, Vec2 from, Vec2 to, double duration, double startTime,
               InlineFunction<void(Vec2)> onUpdate, InlineFunction<void()> onComplete);
  bool Cancel(TweenId id);
  void CancelOwner(Component* owner);
  /// Moves every tween to `now`; tweens that reach their end get the final position and then onComplete.
  void Advance(double now);
  /// Earliest end time of a running tween (+infinity when none runs).
  double NextEnd() const;
  size_t running() const { return tweens.size(); }
  void Clear() { tweens.clear(); }

 private:
  struct Item {
    uint64_t id;
    Component* owner;
    Vec2 from, to;
    double start, duration;
    InlineFunction<void(Vec2)> onUpdate;
    InlineFunction<void()> onComplete;
    bool cancelled = false;
  };
  std::vector<Item> tweens;
  std::vector<Item> finished;          // reused between frames
  std::vector<Item>* ending = nullptr;  // the ends being run now, so a cancel can still reach them
  uint64_t nextId = 1;
};

}  // namespace engine
