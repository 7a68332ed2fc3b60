#pragma once
// The Scheduler of ludo-server: one timer thread with its own event loop. Calls run on that
// thread, so a service locks what it shares, as it does for arriving messages.
#include <memory>

#include "server/core/Scheduler.h"

namespace ludo::server {

class AsioScheduler final : public Scheduler {
 public:
  AsioScheduler();
  /// Stops the thread; calls not yet run are dropped.
  ~AsioScheduler() override;
  AsioScheduler(const AsioScheduler&) = delete;
  AsioScheduler& operator=(const AsioScheduler&) = delete;

  Millis Now() const override;
  TaskId After(Millis delay, std::function<void()> fn) override;
  void Cancel(TaskId id) override;
  /// Drops every pending call and joins the thread (safe to call twice; After does nothing then).
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::server
