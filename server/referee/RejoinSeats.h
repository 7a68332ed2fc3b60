#pragma once
// The seats of a refereed match whose connection dropped: each is kept for the grace period, then
// given up. Knows nothing of the match; the referee asks it which seats are away and for how long,
// and is called back when a grace ends: `expire` runs on the scheduler's thread, so the owner takes
// its lock, checks it is still there, and then calls Expired.
#include <functional>
#include <vector>

#include "server/core/Scheduler.h"

namespace ludo::server {

class RejoinSeats {
 public:
  using Millis = Scheduler::Millis;
  /// `expire(seat)` runs when a seat's grace ends without a return.
  RejoinSeats(Scheduler& scheduler, Millis grace, int seats, std::function<void(int seat)> expire);
  ~RejoinSeats();
  RejoinSeats(const RejoinSeats&) = delete;
  RejoinSeats& operator=(const RejoinSeats&) = delete;

  /// The seat's connection dropped: its grace starts now (a second drop keeps the first grace).
  void Drop(int seat);
  /// The seat came back in time: true when it was away.
  bool Return(int seat);
  /// The grace of the seat ended (called by the owner's `expire`, under its lock).
  void Expired(int seat);
  /// The seat is given up (its grace ended, or its player left for good).
  void Forget(int seat);
  bool Away(int seat) const { return seat >= 0 && seat < static_cast<int>(due_.size()) && task_[seat] != 0; }
  bool AnyAway() const;
  /// What is left of the seat's grace (0 when it is not away).
  Millis Left(int seat) const;
  Millis grace() const { return grace_; }

 private:
  Scheduler& scheduler_;
  Millis grace_;
  std::function<void(int)> expire_;
  std::vector<Scheduler::TaskId> task_;
  std::vector<Millis> due_;
};

}  // namespace ludo::server
