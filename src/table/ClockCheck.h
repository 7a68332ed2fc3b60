#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/TimerQueue.h"

namespace table {

class UpdatePlayerTimer;

/// One timed check shared by the table's turn clocks. A clock asks for a check no later than its
/// next deadline (the warning or the run-out); the check then asks every running clock whether
/// its deadline has come, and each that is still early asks again. The turn moves the running
/// clock from seat to seat every few seconds, while deadlines lie 15 seconds ahead: with one
/// shared check, handing the turn on neither cancels a timer nor makes a new one.
class ClockCheck : public engine::Component {
 public:
  /// Lets the check ask `clock` (the board scene adds its four clocks when it builds them).
  void Add(UpdatePlayerTimer* clock);
  /// Makes sure `clock` is checked no later than `due` (game time).
  void Arm(UpdatePlayerTimer* clock, double due);

 private:
  void Fire();
  std::vector<UpdatePlayerTimer*> clocks;
  engine::TimerId timer;
  double timerDue = 0;
  // The timer is this component's own and only this class cancels it, so a flag says whether it is
  // still to come without asking the timer queue on every refill of a clock.
  bool armed = false;
};

}  // namespace table
