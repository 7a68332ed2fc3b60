/*
 * Plays whole batches of matches through scenes::MatchRunner and compares the totals it returns
 * for finished games, rolls, moves and captures. One test runs the same settings twice to show
 * that a seed repeats its matches. The other plays them once on the board scene and once on the
 * rules core, so a rule changed on one side shows up as a differing total.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "scenes/MatchRunner.h"

TEST(MatchRunnerTest, EveryModeFinishesAndTheSameSeedGivesTheSameCounts) {
  engine::Log::SetSink(nullptr);
  for (auto mode : {state::MyGameMode::Classic, state::MyGameMode::Master, state::MyGameMode::Quick}) {
    for (int seats : {2, 4}) {
      scenes::MatchRunner::Settings settings;
      settings.games = 10;
      settings.seed = 11;
      settings.match.seats = seats;
      settings.match.mode = mode;
      auto a = scenes::MatchRunner::Run(settings);
      auto b = scenes::MatchRunner::Run(settings);
      EXPECT_EQ(a.finished, 10u) << static_cast<int>(mode) << " " << seats;
      EXPECT_EQ(a.rolls, b.rolls);
      EXPECT_EQ(a.moves, b.moves);
      EXPECT_EQ(a.captures, b.captures);
      // Equal totals would also hold if both runs captured nothing, so the ten games must contain
      // at least one capture.
      EXPECT_GT(a.captures, 0u);
    }
  }
}

TEST(MatchRunnerTest, TheRulesCoreAlonePlaysTheSameMatchesAsTheBoardScene) {
  engine::Log::SetSink(nullptr);
  for (auto mode : {state::MyGameMode::Classic, state::MyGameMode::Master, state::MyGameMode::Quick}) {
    for (int seats : {2, 4}) {
      for (uint64_t seed : {1u, 5u, 23u}) {
        scenes::MatchRunner::Settings settings;
        settings.games = 4;
        settings.seed = seed;
        settings.match.seats = seats;
        settings.match.mode = mode;
        auto scene = scenes::MatchRunner::Run(settings);
        auto core = scenes::MatchRunner::RunCore(settings);
        const std::string what = "mode " + std::to_string(static_cast<int>(mode)) + ", " + std::to_string(seats) +
                                 " seats, seed " + std::to_string(seed);
        EXPECT_EQ(scene.finished, core.finished) << what;
        EXPECT_EQ(scene.rolls, core.rolls) << what;
        EXPECT_EQ(scene.moves, core.moves) << what;
        EXPECT_EQ(scene.captures, core.captures) << what;
      }
    }
  }
}
