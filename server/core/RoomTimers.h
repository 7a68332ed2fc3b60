#pragma once
// The timed work of one room (its referee's seat clock, bot pauses, start wait, hold retries): a
// few numbered slots, each idle or due at one time. Arming a slot again moves its time, so a clock
// pushed back at every step costs no new timer. Every call into the timers comes with the room's
// lock held; due calls run with that lock held, and none runs once the timers are gone.
#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "server/core/Scheduler.h"

namespace ludo::server {

class RoomTimers {
 public:
  using Millis = Scheduler::Millis;
  /// Runs, under the room's lock, for the slot whose time came.
  using OnDue = std::function<void(int slot)>;
  static constexpr int kSlots = 4;
  virtual ~RoomTimers() = default;
  /// A monotonic time in milliseconds; only differences mean anything.
  virtual Millis Now() const = 0;
  /// The slot's call runs `delay` from now, in place of the time it had (a delay of 0 or less runs
  /// it as soon as the timers' loop is free, never inside this call).
  virtual void Arm(int slot, Millis delay) = 0;
  /// The slot's call does not run until it is armed again.
  virtual void Cancel(int slot) = 0;
};

/// Makes the timers of one room, under the room's lock.
using RoomTimerSource = std::function<std::unique_ptr<RoomTimers>(std::mutex& lock, RoomTimers::OnDue onDue)>;

/// Room timers on the calls of a Scheduler: the hand-driven clock of the tests, or a server without
/// a network loop of its own. Each arm is one call of the scheduler's (cancelled when re-armed).
class ScheduledRoomTimers final : public RoomTimers {
 public:
  ScheduledRoomTimers(Scheduler& scheduler, std::mutex& lock, OnDue onDue)
      : scheduler_(scheduler), lock_(lock), onDue_(std::move(onDue)) {}
  ~ScheduledRoomTimers() override {
    *alive_ = false;
    for (Scheduler::TaskId id : tasks_) scheduler_.Cancel(id);
  }
  ScheduledRoomTimers(const ScheduledRoomTimers&) = delete;
  ScheduledRoomTimers& operator=(const ScheduledRoomTimers&) = delete;

  Millis Now() const override { return scheduler_.Now(); }
  void Arm(int slot, Millis delay) override {
    Cancel(slot);
    tasks_[slot] = scheduler_.After(delay, [this, slot, alive = std::weak_ptr<bool>(alive_)] {
      std::lock_guard guard(lock_);
      auto still = alive.lock();
      if (!still || !*still) return;
      tasks_[slot] = 0;
      onDue_(slot);
    });
  }
  void Cancel(int slot) override {
    if (tasks_[slot] != 0) scheduler_.Cancel(tasks_[slot]);
    tasks_[slot] = 0;
  }

 private:
  Scheduler& scheduler_;
  std::mutex& lock_;
  OnDue onDue_;
  std::array<Scheduler::TaskId, kSlots> tasks_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ludo::server
