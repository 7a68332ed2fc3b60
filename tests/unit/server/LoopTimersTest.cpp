// A room's timers on its network loop: one timer moved in place, slots that run once, and nothing
// after the room is gone. The loop is polled, never waited on: the calls due are those armed with
// no delay, and an hour is never reached.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

#include "server/net/LoopTimers.h"

namespace ludo::server {
namespace {

using Millis = RoomTimers::Millis;
constexpr Millis kHour = std::chrono::hours(1);

struct LoopTimersTest : ::testing::Test {
  LoopTimersTest() { RunsLoop(&loop); }
  ~LoopTimersTest() override { RunsLoop(nullptr); }

  std::unique_ptr<RoomTimers> Make() {
    return LoopTimerSource(fallback)(lock, [this](int slot) {
      ran.push_back(slot);
      if (onDue) onDue(slot);
    });
  }

  boost::asio::io_context loop;
  ManualScheduler fallback;
  std::mutex lock;
  std::vector<int> ran;
  std::function<void(int)> onDue;
};

TEST_F(LoopTimersTest, ArmingAgainMovesTheSlotsTimeEitherWay) {
  auto timers = Make();
  timers->Arm(0, kHour);
  timers->Arm(0, Millis(0));  // earlier: the one wait moves forward
  timers->Arm(1, Millis(0));
  timers->Arm(1, kHour);  // later: it no longer runs now
  loop.poll();
  EXPECT_EQ(ran, std::vector<int>{0});
  loop.restart();
  loop.poll();  // a slot runs once per arm
  EXPECT_EQ(ran, std::vector<int>{0});
  EXPECT_EQ(fallback.Pending(), 0u) << "a thread with a loop never uses the scheduler";
}

TEST_F(LoopTimersTest, ASlotArmedFromItsOwnCallRunsAgainOnTheNextTurn) {
  auto timers = Make();
  int again = 2;
  onDue = [&](int slot) {
    if (again-- > 0) timers->Arm(slot, Millis(0));
  };
  timers->Arm(3, Millis(0));
  for (int turn = 0; turn < 5; ++turn) {
    loop.restart();
    loop.poll();
  }
  EXPECT_EQ(ran, (std::vector<int>{3, 3, 3}));
}

TEST_F(LoopTimersTest, CancelledSlotsAndGoneTimersRunNothing) {
  auto timers = Make();
  timers->Arm(0, Millis(0));
  timers->Arm(2, Millis(0));
  timers->Cancel(0);
  loop.poll();
  EXPECT_EQ(ran, std::vector<int>{2});

  ran.clear();
  timers->Arm(1, Millis(0));
  timers.reset();  // the room ends with its call queued
  loop.restart();
  loop.poll();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(loop.stopped()) << "no wait is left on the loop";
}

TEST_F(LoopTimersTest, ACallThatEndsTheRoomStopsTheOtherSlotsDue) {
  auto timers = Make();
  onDue = [&](int) { timers.reset(); };
  timers->Arm(0, Millis(0));
  timers->Arm(1, Millis(0));
  loop.poll();
  EXPECT_EQ(ran.size(), 1u);
}

TEST(LoopTimersFallback, AThreadWithoutALoopRunsTheTimersOnTheScheduler) {
  ManualScheduler clock;
  std::mutex lock;
  std::vector<int> ran;
  auto timers = LoopTimerSource(clock)(lock, [&](int slot) { ran.push_back(slot); });
  timers->Arm(1, Millis(5000));
  timers->Arm(1, Millis(10000));
  clock.AdvanceBy(Millis(5000));
  EXPECT_TRUE(ran.empty());
  clock.AdvanceBy(Millis(5000));
  EXPECT_EQ(ran, std::vector<int>{1});
  timers->Arm(2, Millis(1000));
  timers.reset();
  clock.AdvanceBy(Millis(1000));
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(clock.Pending(), 0u);
}

}  // namespace
}  // namespace ludo::server
