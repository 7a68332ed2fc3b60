/*
 * Passes closures between threads under a mutex, with one atomic wake-up function shared by all
 * queues.
 */
#include "services/net/MainThreadQueue.h"

#include <atomic>

namespace services::net {
namespace {
std::atomic<void (*)()> wakeUp{nullptr};
}

void MainThreadQueue::SetWakeUp(void (*wake)()) { wakeUp.store(wake); }

void MainThreadQueue::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex);
    items.push_back(std::move(fn));
  }
  if (auto wake = wakeUp.load()) wake();
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex);
    batch.swap(items);
  }
  // Runs without the lock, so a closure may call Post; what it posts waits for the next Drain.
  for (auto& fn : batch) fn();
  return batch.size();
}

void MainThreadQueue::Clear() {
  std::lock_guard lock(mutex);
  items.clear();
}

}  // namespace services::net
