#include "table/ClockCheck.h"

#include <algorithm>

#include "engine/Engine.h"
#include "table/UpdatePlayerTimer.h"

namespace table {

void ClockCheck::Add(UpdatePlayerTimer* clock) {
  if (std::find(clocks.begin(), clocks.end(), clock) == clocks.end()) clocks.push_back(clock);
}

void ClockCheck::Arm(UpdatePlayerTimer* clock, double due) {
  if (armed) {
    if (timerDue <= due) return;  // an earlier check is coming; it asks this clock as well
    Cancel(timer);
  }
  Add(clock);
  armed = true;
  timerDue = due;
  timer = After(due - engine().time(), [this] { Fire(); });
}

void ClockCheck::Fire() {
  armed = false;
  // A clock that is early arms the check again; one that is due warns or runs out.
  // By index: a run-out can start another clock, which may join the list.
  for (size_t i = 0; i < clocks.size(); ++i)
    if (clocks[i]->Running()) clocks[i]->Check();
}

}  // namespace table
