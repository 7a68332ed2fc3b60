#pragma once
#include <cstdint>
#include <functional>

#include "engine/InlineFunction.h"
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

/// A timed call's body.
using TimerCallback = InlineFunction<void()>;

/// Handle of a scheduled call; stays valid (and harmless) after the call ran or was cancelled.
struct TimerId {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool valid() const { return slot != UINT32_MAX; }
};

/// Timed calls of the frame loop, ordered by due time and then by scheduling order.
/// Each call may belong to a component (so destroying it cancels the call) and carry a name
/// (so CancelInvoke(name) finds it).
class TimerQueue {
 public:
  TimerId Schedule(double due, Component* owner, std::string_view name, TimerCallback fn);
  /// Cancels one call; false when it already ran or was cancelled.
  bool Cancel(TimerId id);
  bool IsPending(TimerId id) const;
  /// Due time of the earliest pending call, or +infinity.
  double NextDue();
  /// Runs, in order, every call due at or before `now`, including calls scheduled meanwhile.
  void RunDue(double now);
  size_t pendingCount() const { return pending; }
  void Clear();

  /// Names are kept as small numbers so that scheduling never copies a string.
  static constexpr uint32_t kNoName = UINT32_MAX;
  /// The number of a name already used by some call, or kNoName.
  uint32_t NameIdOf(std::string_view name) const;
  uint32_t NameIdOfTimer(TimerId id) const { return IsPending(id) ? slots[id.slot].nameId : kNoName; }

 private:
  struct Slot {
    TimerCallback fn;
    uint32_t nameId = kNoName;
    Component* owner = nullptr;
    double due = 0;
    uint32_t generation = 0;
    bool live = false;
  };
  struct HeapEntry {
    double due;
    uint64_t seq;
    uint32_t slot;
    uint32_t generation;
  };
  static bool Later(const HeapEntry& a, const HeapEntry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  void Release(uint32_t slot);
  void DropDeadTop();
  uint32_t Intern(std::string_view name);

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> nameIds;
  std::vector<std::string> names;

  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<HeapEntry> heap;
  uint64_t nextSeq = 0;
  size_t pending = 0;
};

}  // namespace engine
