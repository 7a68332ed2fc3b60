/*
 * Runs one grace timer per dropped seat on the scheduler. A non-zero id in task_ is the mark that
 * a seat is away: Drop sets it, Forget (also used by Return) cancels the timer and clears it, and
 * Expired clears it once the timer has run.
 */
#include "server/referee/RejoinSeats.h"

#include <algorithm>

namespace ludo::server {

RejoinSeats::RejoinSeats(Scheduler& scheduler, Millis grace, int seats, std::function<void(int seat)> expire)
    : scheduler_(scheduler), grace_(grace), expire_(std::move(expire)), task_(seats, 0), due_(seats, Millis(0)) {}

RejoinSeats::~RejoinSeats() {
  for (auto id : task_)
    if (id != 0) scheduler_.Cancel(id);
}

void RejoinSeats::Drop(int seat) {
  if (seat < 0 || seat >= static_cast<int>(task_.size()) || task_[seat] != 0) return;
  due_[seat] = scheduler_.Now() + grace_;
  // The call holds no pointer to this: the owner's `expire` checks that it is still there.
  task_[seat] = scheduler_.After(grace_, [expire = expire_, seat] { expire(seat); });
}

bool RejoinSeats::Return(int seat) {
  if (!Away(seat)) return false;
  Forget(seat);
  return true;
}

void RejoinSeats::Forget(int seat) {
  if (!Away(seat)) return;
  scheduler_.Cancel(task_[seat]);
  task_[seat] = 0;
}

// No Cancel here, unlike in Forget: the task is the one that just fired.
void RejoinSeats::Expired(int seat) {
  if (seat >= 0 && seat < static_cast<int>(task_.size())) task_[seat] = 0;
}

bool RejoinSeats::AnyAway() const {
  return std::any_of(task_.begin(), task_.end(), [](Scheduler::TaskId id) { return id != 0; });
}

RejoinSeats::Millis RejoinSeats::Left(int seat) const {
  if (!Away(seat)) return Millis(0);
  // Clamped because the due time can pass before Expired has cleared the seat.
  return std::max(Millis(0), due_[seat] - scheduler_.Now());
}

}  // namespace ludo::server
