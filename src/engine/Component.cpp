/*
 * Forwards a component's timed calls and update registration to its engine, reached through the
 * owning object, so these calls need a component that is already attached. Cancelling and querying
 * by name walk this component's own pendingTimers, which leaves equal names on other components
 * alone.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {

Engine& Component::engine() const { return owner->engine(); }

TimerId Component::Invoke(std::string_view name, double delay, TimerCallback fn) {
  Engine& e = engine();
  // A negative delay counts as zero, so the due time is never in the past.
  return e.timers().Schedule(e.time() + (delay > 0 ? delay : 0), this, name, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
  auto& queue = engine().timers();
  uint32_t nameId = queue.NameIdOf(name);
  if (nameId == TimerQueue::kNoName) return;
  // Backwards: a cancel moves the last entry into the freed place, which has been looked at already.
  for (size_t i = pendingTimers.size(); i-- > 0;)
    if (i < pendingTimers.size() && queue.NameIdOfTimer(pendingTimers[i]) == nameId) queue.Cancel(pendingTimers[i]);
}

void Component::CancelInvoke() {
  auto& queue = engine().timers();
  while (!pendingTimers.empty()) queue.Cancel(pendingTimers.back());
}

bool Component::IsInvoking(std::string_view name) const {
  auto& queue = engine().timers();
  uint32_t nameId = queue.NameIdOf(name);
  if (nameId == TimerQueue::kNoName) return false;
  for (TimerId id : pendingTimers)
    if (queue.NameIdOfTimer(id) == nameId) return true;
  return false;
}

TimerId Component::After(double delay, TimerCallback fn) { return Invoke({}, delay, std::move(fn)); }

void Component::Cancel(TimerId id) { engine().timers().Cancel(id); }

void Component::SetUpdating(bool on) {
  // Registering twice would put the component in the update list twice and run Update twice a
  // frame.
  if (on == updating) return;
  updating = on;
  engine().SetUpdating(this, on);
}

}  // namespace engine
