#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Component;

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
  TimerId Schedule(double due, Component* owner, std::string name, std::function<void()> fn);
  /// Cancels one call; false when it already ran or was cancelled.
  bool Cancel(TimerId id);
  bool IsPending(TimerId id) const;
  /// Due time of the earliest pending call, or +infinity.
  double NextDue();
  /// Runs, in order, every call due at or before `now`, including calls scheduled meanwhile.
  void RunDue(double now);
  size_t pendingCount() const { return pending; }
  const std::string& NameOf(TimerId id) const;
  void Clear();

 private:
  struct Slot {
    std::function<void()> fn;
    std::string name;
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

  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<HeapEntry> heap;
  uint64_t nextSeq = 0;
  size_t pending = 0;
};

}  // namespace engine
