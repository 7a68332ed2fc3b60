#include "scenes/MatchRunner.h"

#include <gtest/gtest.h>

#include "engine/Log.h"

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
      EXPECT_GT(a.captures, 0u);
    }
  }
}
