// The scheduler's timers; besides NetServer.cpp and LoopTimers.cpp the only file that includes the
// networking library.
#include "server/net/AsioScheduler.h"

#include <boost/asio.hpp>
#include <thread>
#include <unordered_map>

namespace ludo::server {

namespace asio = boost::asio;
using SteadyClock = std::chrono::steady_clock;

// Members are built in the order they are declared, so thread comes last: it runs ioc at once and
// needs the others ready. guard keeps run() from returning while no timer is pending.
struct AsioScheduler::Impl {
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard{ioc.get_executor()};
  std::mutex mutex;  ///< guards timers, nextId, stopped
  std::unordered_map<TaskId, std::shared_ptr<asio::steady_timer>> timers;
  TaskId nextId = 0;
  bool stopped = false;
  SteadyClock::time_point epoch = SteadyClock::now();
  std::thread thread{[this] { ioc.run(); }};
};

AsioScheduler::AsioScheduler() : impl_(std::make_unique<Impl>()) {}

AsioScheduler::~AsioScheduler() { Stop(); }

Scheduler::Millis AsioScheduler::Now() const {
  return std::chrono::duration_cast<Millis>(SteadyClock::now() - impl_->epoch);
}

// Ids start at 1. The lock is held until the wait is set up, so even a zero delay finds its map
// entry in place.
Scheduler::TaskId AsioScheduler::After(Millis delay, std::function<void()> fn) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  TaskId id = ++s.nextId;
  if (s.stopped) return id;
  auto timer = std::make_shared<asio::steady_timer>(s.ioc, delay.count() < 0 ? Millis(0) : delay);
  s.timers.emplace(id, timer);
  timer->async_wait([this, id, fn = std::move(fn)](const boost::system::error_code& ec) {
    {
      std::lock_guard inner(impl_->mutex);
      // A cancelled call may already have been queued to run: the map says whether it still counts.
      if (impl_->timers.erase(id) == 0) return;
    }
    // Runs without the lock, so fn may itself call After or Cancel.
    if (!ec) fn();
  });
  return id;
}

// An unknown id or a call already begun is left alone, and a running call is not waited for.
void AsioScheduler::Cancel(TaskId id) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->timers.find(id);
  if (it == impl_->timers.end()) return;
  it->second->cancel();
  impl_->timers.erase(it);
}

void AsioScheduler::Stop() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.mutex);
    if (s.stopped) return;
    s.stopped = true;
    for (auto& [id, timer] : s.timers) timer->cancel();
    s.timers.clear();
  }
  // The lock is released by now, since a handler that join waits for may need it to finish.
  s.guard.reset();
  s.ioc.stop();
  if (s.thread.joinable()) s.thread.join();
}

}  // namespace ludo::server
