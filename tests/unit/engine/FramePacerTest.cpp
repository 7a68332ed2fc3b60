// The window's choice to draw a frame or rest, and the app going to the background and back
// through the platform facade.
#include <gtest/gtest.h>

#include <limits>

#include "engine/Engine.h"
#include "engine/FramePacer.h"
#include "engine/Platform.h"

using engine::FramePacer;

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(FramePacer, DrawsOnlyAVisiblePictureThatChangedOrMoves) {
  struct Case {
    FramePacer::Look look;
    bool draws;
  };
  const Case cases[] = {
      {{true, false, false}, false},  // a still menu
      {{true, true, false}, true},    // an answer, a tap, a timer changed it
      {{true, false, true}, true},    // a pulsing ring or a blinking caret
      {{false, true, true}, false},   // minimised: nobody sees it
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramePacer::ShouldDraw(c.look), c.draws) << c.look.visible << c.look.changed << c.look.animating;
}

TEST(FramePacer, RestsUntilTheNextDueCallButNeverDrawsFasterThanTheDisplay) {
  FramePacer pacer;  // rate unknown: 60 a second
  ASSERT_DOUBLE_EQ(pacer.frameSeconds(), 1.0 / 60);
  FramePacer::Look still{true, false, false}, moving{true, true, false}, hidden{false, true, false};
  struct Case {
    const char* what;
    FramePacer::Look look;
    double spent, untilDue, timeScale, rest;
  };
  const double frame = 1.0 / 60;
  const Case cases[] = {
      {"moving: the rest of the frame", moving, 0.004, kNever, 1, frame - 0.004},
      {"moving, a slow frame: no rest at all", moving, 0.03, kNever, 1, 0},
      {"still: until the timer", still, 0.001, 0.1, 1, 0.1},
      {"still, game time runs 4x: a quarter of it", still, 0.001, 0.1, 4, 0.025},
      {"still, nothing due: the longest rest", still, 0.001, kNever, 1, pacer.longestRest},
      {"still, a call due now: still one frame apart", still, 0.002, 0, 1, frame - 0.002},
      {"still, a call overdue: still one frame apart", still, 0.002, -1, 1, frame - 0.002},
      {"hidden: rests like a still screen", hidden, 0.001, 2, 1, pacer.longestRest},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(pacer.RestSeconds(c.look, c.spent, c.untilDue, c.timeScale), c.rest, 1e-9) << c.what;
  EXPECT_DOUBLE_EQ(FramePacer(144).frameSeconds(), 1.0 / 144);
  EXPECT_DOUBLE_EQ(FramePacer(-1).frameSeconds(), 1.0 / 60);
}

struct PauseProbe : engine::Component {
  std::vector<bool> heard;
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

TEST(AppPause, EveryStartedComponentHearsEachChangeOnce) {
  engine::Engine e;
  auto* kept = e.CreateObject("kept")->AddComponent<PauseProbe>();
  kept->gameObject()->DontDestroyOnLoad();
  engine::GameObject* parent = e.CreateObject("parent");
  auto* child = e.CreateObject("child", parent)->AddComponent<PauseProbe>();
  auto* gone = e.CreateObject("gone")->AddComponent<PauseProbe>();
  e.Step(0.01);
  auto* fresh = e.CreateObject("fresh")->AddComponent<PauseProbe>();  // not started yet
  e.Destroy(gone->gameObject());  // freed at the end of the frame; must not hear it meanwhile
  gone->heard.clear();

  e.platform().SetPaused(true);
  e.platform().SetPaused(true);  // no change: nobody hears it again
  EXPECT_TRUE(e.platform().paused());
  EXPECT_EQ(kept->heard, std::vector<bool>{true});
  EXPECT_EQ(child->heard, std::vector<bool>{true});
  EXPECT_TRUE(gone->heard.empty());
  EXPECT_TRUE(fresh->heard.empty());
  e.Step(0.01);
  e.platform().SetPaused(false);
  EXPECT_EQ(child->heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(fresh->heard, std::vector<bool>{false});
}

TEST(AppPause, AReplacedPlatformStillReachesTheComponents) {
  engine::Engine e;
  auto* probe = e.CreateObject("probe")->AddComponent<PauseProbe>();
  e.Step(0.01);
  e.SetPlatform(std::make_unique<engine::Platform>());
  e.platform().SetPaused(true);
  EXPECT_EQ(probe->heard, std::vector<bool>{true});
}

}  // namespace
