#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {

Engine& Component::engine() const { return owner->engine(); }

TimerId Component::Invoke(std::string name, double delay, std::function<void()> fn) {
  Engine& e = engine();
  return e.timers().Schedule(e.time() + (delay > 0 ? delay : 0), this, std::move(name), std::move(fn));
}

void Component::CancelInvoke(const std::string& name) {
  auto& queue = engine().timers();
  // Copy: cancelling edits pendingTimers.
  auto ids = pendingTimers;
  for (TimerId id : ids)
    if (queue.NameOf(id) == name) queue.Cancel(id);
}

void Component::CancelInvoke() {
  auto& queue = engine().timers();
  auto ids = pendingTimers;
  for (TimerId id : ids) queue.Cancel(id);
}

bool Component::IsInvoking(const std::string& name) const {
  auto& queue = engine().timers();
  for (TimerId id : pendingTimers)
    if (queue.NameOf(id) == name) return true;
  return false;
}

TimerId Component::After(double delay, std::function<void()> fn) { return Invoke({}, delay, std::move(fn)); }

void Component::Cancel(TimerId id) { engine().timers().Cancel(id); }

void Component::SetUpdating(bool on) {
  if (on == updating) return;
  updating = on;
  engine().SetUpdating(this, on);
}

}  // namespace engine
