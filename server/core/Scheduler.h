#pragma once
// Timed work of the server's services (turn clocks, bot pauses, grace periods). Services never
// start a timer of their own: they ask a Scheduler, so the same service runs on the network
// loop's timers in ludo-server and on a hand-driven clock in tests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace ludo::server {

/// Runs calls after a delay. Calls may run on any thread the implementation owns; a service
/// locks what it shares, exactly as it does for messages that arrive.
class Scheduler {
 public:
  using Millis = std::chrono::milliseconds;
  using TaskId = std::uint64_t;
  virtual ~Scheduler() = default;
  /// A monotonic time in milliseconds; only differences mean anything.
  virtual Millis Now() const = 0;
  /// Calls fn once, `delay` from now. The id is never 0.
  virtual TaskId After(Millis delay, std::function<void()> fn) = 0;
  /// Forgets a call that has not run yet; an unknown or finished id is ignored.
  virtual void Cancel(TaskId id) = 0;
};

/// A scheduler whose clock moves only when told: tests advance it and due calls run on the
/// caller's thread, in time order (ties in the order they were scheduled).
class ManualScheduler final : public Scheduler {
 public:
  Millis Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  TaskId After(Millis delay, std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    TaskId id = ++nextId_;
    tasks_.emplace(Key{now_ + (delay.count() < 0 ? Millis(0) : delay), id}, std::move(fn));
    return id;
  }
  void Cancel(TaskId id) override {
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
      if (it->first.id == id) {
        tasks_.erase(it);
        return;
      }
  }
  /// When the next call is due, or nothing when none waits.
  bool NextDue(Millis& when) const {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    when = tasks_.begin()->first.due;
    return true;
  }
  /// Moves the clock to `to` (never back), running every call due by then, also those that the
  /// calls themselves schedule within the span. Returns how many ran.
  int AdvanceTo(Millis to) {
    int ran = 0;
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty() || tasks_.begin()->first.due > to) {
          if (to > now_) now_ = to;
          return ran;
        }
        auto it = tasks_.begin();
        if (it->first.due > now_) now_ = it->first.due;
        fn = std::move(it->second);
        tasks_.erase(it);
      }
      fn();
      ++ran;
    }
  }
  int AdvanceBy(Millis span) { return AdvanceTo(Now() + span); }
  std::size_t Pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  struct Key {
    Millis due;
    TaskId id;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
  };
  mutable std::mutex mutex_;
  Millis now_{0};
  TaskId nextId_ = 0;
  std::map<Key, std::function<void()>> tasks_;
};

}  // namespace ludo::server
