#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/TimerQueue.h"

namespace engine {

class Engine;
class GameObject;

/// A unique address per component type: comparing two is far cheaper than a dynamic_cast.
template <class T>
const void* TypeKeyOf() {
  static const char key = 0;
  return &key;
}

/// Behaviour attached to a GameObject. The engine calls the hooks:
/// Awake when added, OnEnable/OnDisable when the object becomes active or inactive in the hierarchy,
/// Start once before the first frame the component takes part in, Update every frame (only for
/// components that asked for it with SetUpdating(true), so idle components cost nothing),
/// OnDestroy when the object is destroyed, OnApplicationPause when the app goes to the background
/// and back. Timed calls made through a component die with it, and so do the services' callbacks it
/// wraps with Guard.
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// The app went to the background (true) or came back (false): Platform::SetPaused. Only
  /// started components hear it.
  virtual void OnApplicationPause(bool paused) {}

  GameObject* gameObject() const { return owner; }
  Engine& engine() const;

  /// Calls `fn` after `delay` seconds of game time, under `name` (see CancelInvoke).
  TimerId Invoke(std::string_view name, double delay, TimerCallback fn);
  /// Cancels every pending call of that name made through this component.
  void CancelInvoke(std::string_view name);
  /// Cancels every pending call made through this component.
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  /// A timed wait: `fn` runs after `delay` seconds unless this component is destroyed first.
  TimerId After(double delay, TimerCallback fn);
  void Cancel(TimerId id);
  /// Wraps a continuation handed to a service (an answer, a download, an SDK callback) so that it
  /// runs only while this component lives: once the component is destroyed the answer is dropped,
  /// as its timed calls are. Every continuation that reaches back into a component goes through it.
  template <class Fn>
  Lifetime::Guarded<Fn> Guard(Fn fn) {
    return lifetime.Guard(std::move(fn));
  }

  /// An observer of this component's life, for a continuation that must act (or not) on both sides.
  Lifetime::Witness Watch() { return lifetime.Watch(); }

  /// Opts in to (or out of) the per-frame Update call.
  void SetUpdating(bool on);
  bool isUpdating() const { return updating; }
  bool started() const { return didStart; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class TimerQueue;
  friend class TweenRunner;
  GameObject* owner = nullptr;
  const void* typeKey = nullptr;  // the exact type it was added as
  bool updating = false;
  bool didStart = false;
  bool queuedStart = false;
  bool destroyed = false;
  std::vector<TimerId> pendingTimers;
  int liveTweens = 0;
  Lifetime lifetime;
};

}  // namespace engine
