#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace services::net {

/// The hand-over from a network thread to the game's thread: the network side posts closures,
/// the frame loop runs them in posting order inside a client's Service() call.
class MainThreadQueue {
 public:
  /// Any thread.
  void Post(std::function<void()> fn);
  /// Main thread: runs everything posted so far (not what those calls post); returns how many ran.
  size_t Drain();
  /// Drops everything not yet run (the owner is going away).
  void Clear();
  /// A function that any thread may call to wake the game's thread after a post (the window's
  /// frame loop rests until an event comes); null for none. Process-wide: one game thread.
  static void SetWakeUp(void (*wake)());

 private:
  std::mutex mutex;
  std::vector<std::function<void()>> items;
};

}  // namespace services::net
