// The page's frame loop: animation frames while the picture moves, one timer while it rests,
// and input or the network cutting a rest short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PageLoop.h"

using engine::PageLoop;

namespace {

constexpr double kFrame = 1.0 / 60;

// A tab that records what the loop asked for and fires it when the test says so.
struct FakeTab : PageLoop::Host {
  std::vector<std::string> asked;
  int frames = 0, timers = 0;  // outstanding requests
  void RequestFrame() override {
    asked.push_back("frame");
    ++frames;
  }
  void SetTimer(double seconds) override {
    asked.push_back("timer " + std::to_string(int(seconds * 1000)));
    ++timers;
  }
  void ClearTimer() override {
    asked.push_back("clear");
    --timers;
  }
};

struct PageLoopTest : ::testing::Test {
  FakeTab tab;
  PageLoop loop{tab, kFrame};
  int ran = 0;
  // Fires the outstanding request as the tab would and runs a frame that asks to rest `rest`.
  void Fire(double rest) {
    ASSERT_EQ(tab.frames + tab.timers, 1) << "exactly one callback is outstanding";
    if (tab.frames)
      --tab.frames;
    else
      --tab.timers;
    loop.Run([&] {
      ++ran;
      return rest;
    });
  }
};

TEST_F(PageLoopTest, MovingPicturesTakeAnimationFramesAndAStillOneOneTimer) {
  loop.Run([] { return 0.0; });  // the first frame: the picture is new
  Fire(kFrame * 0.8);            // a frame interval or less: moving
  Fire(0.25);                    // still: rest until the next due call
  Fire(0.25);
  Fire(kFrame);
  EXPECT_EQ(tab.asked, (std::vector<std::string>{"frame", "frame", "timer 250", "timer 250", "frame"}));
  EXPECT_EQ(ran, 4);
}

TEST_F(PageLoopTest, AWakeCutsTheRestShortOnceAndIsIdleOtherwise) {
  loop.Run([] { return 2.0; });
  loop.Wake();  // a tap during the rest: the timer goes, the next animation frame runs
  loop.Wake();  // more input before that frame: nothing more to ask for
  EXPECT_EQ(tab.asked, (std::vector<std::string>{"timer 2000", "clear", "frame"}));
  EXPECT_EQ(tab.timers, 0);
  Fire(2.0);
  EXPECT_EQ(tab.asked.back(), "timer 2000");
}

TEST_F(PageLoopTest, AWakeDuringAFrameRunsTheNextFrameAtOnce) {
  // A network answer posted while the frame runs (or the frame's own input) must not wait out
  // the rest the frame chose before the answer arrived.
  loop.Run([&] {
    loop.Wake();
    return 5.0;
  });
  EXPECT_EQ(tab.asked, (std::vector<std::string>{"frame"}));
  Fire(5.0);  // the next frame without a wake rests again
  EXPECT_EQ(tab.asked.back(), "timer 5000");
}

TEST_F(PageLoopTest, AnEndedLoopAsksForNothing) {
  loop.Run([] { return -1.0; });
  loop.Wake();
  EXPECT_TRUE(loop.hasEnded());
  EXPECT_TRUE(tab.asked.empty());
}

}  // namespace
