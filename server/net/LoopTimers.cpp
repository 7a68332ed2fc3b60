// Room timers on the network loops; with NetServer.cpp and AsioScheduler.cpp the only files that
// include the networking library.
#include "server/net/LoopTimers.h"

#include <atomic>
#include <boost/asio.hpp>

namespace ludo::server {

namespace asio = boost::asio;
using SteadyClock = std::chrono::steady_clock;

namespace {

/// Whether a network thread still runs its loop: timers outliving it leave the loop's objects alone.
struct LoopLife {
  std::atomic<bool> running{true};
};

thread_local asio::io_context* runningLoop = nullptr;
thread_local std::shared_ptr<LoopLife> runningLife;

class LoopRoomTimers final : public RoomTimers {
 public:
  LoopRoomTimers(asio::io_context& loop, std::shared_ptr<LoopLife> life, std::mutex& lock, OnDue onDue)
      : state_(std::make_shared<State>(loop, std::move(life), lock, std::move(onDue))) {}
  /// Under the room's lock, on any thread: a wait still queued finds the timers gone.
  ~LoopRoomTimers() override {
    state_->alive = false;
    if (state_->life->running) {
      state_->timer.cancel();
      return;
    }
    // A room that outlives the network (the server stopping) may outlive the loop and its timer
    // service too: its timer is left to the process's end rather than destroyed on a dead loop.
    new std::shared_ptr<State>(std::move(state_));
  }
  LoopRoomTimers(const LoopRoomTimers&) = delete;
  LoopRoomTimers& operator=(const LoopRoomTimers&) = delete;

  Millis Now() const override { return std::chrono::duration_cast<Millis>(SteadyClock::now() - state_->epoch); }

  void Arm(int slot, Millis delay) override {
    State& s = *state_;
    const auto due = SteadyClock::now() + std::max(delay, Millis(0));
    s.due[slot] = due;
    if (due < s.waitingUntil) Wait(state_, due);
  }

  void Cancel(int slot) override {
    // The wait stays: when it ends with nothing due it waits for the next slot, or stops.
    state_->due[slot] = kIdle;
  }

 private:
  static constexpr SteadyClock::time_point kIdle = SteadyClock::time_point::max();

  /// Shared with the waits in flight, which may end after the timers are gone.
  struct State {
    State(asio::io_context& loop, std::shared_ptr<LoopLife> life, std::mutex& lock, OnDue onDue)
        : timer(loop), life(std::move(life)), lock(lock), onDue(std::move(onDue)) {
      due.fill(kIdle);
    }
    asio::steady_timer timer;
    std::shared_ptr<LoopLife> life;
    std::mutex& lock;
    OnDue onDue;
    std::array<SteadyClock::time_point, kSlots> due;
    SteadyClock::time_point waitingUntil = kIdle;  ///< when the wait in flight ends; kIdle: none
    std::uint64_t wait = 0;                        ///< the number of the wait in flight
    bool alive = true;
    SteadyClock::time_point epoch = SteadyClock::now();
  };

  /// Under the lock: the one wait now ends at `until` (moving the timer cancels the wait it had).
  static void Wait(const std::shared_ptr<State>& state, SteadyClock::time_point until) {
    State& s = *state;
    s.waitingUntil = until;
    const std::uint64_t wait = ++s.wait;
    s.timer.expires_at(until);
    s.timer.async_wait([state, wait](const boost::system::error_code& ec) {
      if (!ec) Fire(state, wait);
    });
  }

  static void Fire(const std::shared_ptr<State>& state, std::uint64_t wait) {
    State& s = *state;
    std::lock_guard guard(s.lock);
    // A wait that had already ended when the timer was moved is not the one in flight.
    if (!s.alive || wait != s.wait) return;
    s.waitingUntil = kIdle;
    const auto now = SteadyClock::now();
    // The slots due run in the order of their times; one armed again meanwhile waits for the next wait.
    while (s.alive) {
      int slot = 0;
      for (int k = 1; k < kSlots; ++k)
        if (s.due[k] < s.due[slot]) slot = k;
      if (s.due[slot] > now) break;
      s.due[slot] = kIdle;
      s.onDue(slot);  // may arm, cancel, or end the timers (s.alive)
    }
    if (!s.alive) return;
    auto next = kIdle;
    for (auto due : s.due) next = std::min(next, due);
    if (next != kIdle && next < s.waitingUntil) Wait(state, next);
  }

  std::shared_ptr<State> state_;
};

}  // namespace

void RunsLoop(asio::io_context* loop) {
  if (runningLife) runningLife->running = false;
  runningLoop = loop;
  runningLife = loop != nullptr ? std::make_shared<LoopLife>() : nullptr;
}

RoomTimerSource LoopTimerSource(Scheduler& fallback) {
  return [&fallback](std::mutex& lock, RoomTimers::OnDue onDue) -> std::unique_ptr<RoomTimers> {
    if (runningLoop != nullptr)
      return std::make_unique<LoopRoomTimers>(*runningLoop, runningLife, lock, std::move(onDue));
    return std::make_unique<ScheduledRoomTimers>(fallback, lock, std::move(onDue));
  };
}

}  // namespace ludo::server
