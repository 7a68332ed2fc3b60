#include "engine/TimerQueue.h"

#include <algorithm>
#include <limits>

#include "engine/Component.h"

namespace engine {

uint32_t TimerQueue::Intern(std::string_view name) {
  if (name.empty()) return kNoName;
  auto it = nameIds.find(name);
  if (it != nameIds.end()) return it->second;
  auto id = static_cast<uint32_t>(names.size());
  names.emplace_back(name);
  nameIds.emplace(std::string(name), id);
  return id;
}

uint32_t TimerQueue::NameIdOf(std::string_view name) const {
  if (name.empty()) return kNoName;
  auto it = nameIds.find(name);
  return it == nameIds.end() ? kNoName : it->second;
}

TimerId TimerQueue::Schedule(double due, Component* owner, std::string_view name, TimerCallback fn) {
  uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& s = slots[slot];
  s.fn = std::move(fn);
  s.nameId = Intern(name);
  s.owner = owner;
  s.due = due;
  s.live = true;
  ++pending;
  heap.push_back({due, nextSeq++, slot, s.generation});
  std::push_heap(heap.begin(), heap.end(), Later);
  TimerId id{slot, s.generation};
  if (owner) owner->pendingTimers.push_back(id);
  return id;
}

bool TimerQueue::IsPending(TimerId id) const {
  return id.valid() && id.slot < slots.size() && slots[id.slot].live && slots[id.slot].generation == id.generation;
}

void TimerQueue::Release(uint32_t slot) {
  Slot& s = slots[slot];
  if (s.owner) {
    auto& list = s.owner->pendingTimers;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].slot == slot && list[i].generation == s.generation) {
        list[i] = list.back();
        list.pop_back();
        break;
      }
    }
  }
  s.fn = nullptr;
  s.nameId = kNoName;
  s.owner = nullptr;
  s.live = false;
  ++s.generation;
  freeSlots.push_back(slot);
  --pending;
}

bool TimerQueue::Cancel(TimerId id) {
  if (!IsPending(id)) return false;
  // The heap entry stays behind and is skipped when it reaches the top (its generation no longer matches).
  Release(id.slot);
  return true;
}

void TimerQueue::DropDeadTop() {
  while (!heap.empty()) {
    const HeapEntry& top = heap.front();
    const Slot& s = slots[top.slot];
    if (s.live && s.generation == top.generation) return;
    std::pop_heap(heap.begin(), heap.end(), Later);
    heap.pop_back();
  }
}

double TimerQueue::NextDue() {
  DropDeadTop();
  return heap.empty() ? std::numeric_limits<double>::infinity() : heap.front().due;
}

void TimerQueue::RunDue(double now) {
  for (;;) {
    DropDeadTop();
    if (heap.empty() || heap.front().due > now) return;
    HeapEntry top = heap.front();
    std::pop_heap(heap.begin(), heap.end(), Later);
    heap.pop_back();
    TimerCallback fn = std::move(slots[top.slot].fn);
    Release(top.slot);
    fn();
  }
}

void TimerQueue::Clear() {
  for (uint32_t i = 0; i < slots.size(); ++i)
    if (slots[i].live) Release(i);
  heap.clear();
}

}  // namespace engine
