#pragma once
// A new guest signed in as the game signs one in: the backend's guest sign-in by a device id, the
// session ticket it answers, then the realtime token for that ticket. Nothing is made up here: the
// server checks the token the way it checks a device's.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ludo::load {

/// The realtime token of a new guest signed in at host:port; empty on failure, with `error` saying
/// which call failed and how.
std::string SignInGuest(const std::string& host, int port, const std::string& deviceLabel,
                        std::string* error = nullptr);

/// Tokens for `count` new guests, signed in over `threads` threads at once; guest i signs in at
/// the server `at(i)` names. A failed sign-in leaves its token empty.
std::vector<std::string> SignInGuests(int count, int threads, const std::function<std::pair<std::string, int>(int)>& at,
                                      const std::string& labelPrefix);

/// Guests signed in ahead, for the seats whose coins ran out: a thread of its own keeps a few in
/// reserve so that no client loop waits for a sign-in.
class GuestReserve {
 public:
  GuestReserve(std::string host, int port, std::size_t keep);
  ~GuestReserve();
  GuestReserve(const GuestReserve&) = delete;
  GuestReserve& operator=(const GuestReserve&) = delete;
  /// A token, or empty when none is ready yet.
  std::string Take();
  long failures() const { return failures_; }

 private:
  void Fill();
  std::string host_;
  int port_;
  std::size_t keep_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> tokens_;
  std::atomic<long> failures_{0};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ludo::load
