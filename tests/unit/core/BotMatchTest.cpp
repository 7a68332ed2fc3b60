// Whole matches on the rules alone: they end, and a seed replays the same match.
#include <gtest/gtest.h>

#include "core/BotMatch.h"

namespace core {
namespace {

TEST(BotMatchTest, MatchesEndAndASeedReplaysTheSameMatch) {
  for (Mode mode : {Mode::Classic, Mode::Master, Mode::Quick}) {
    for (int seats : {2, 4}) {
      for (uint64_t seed : {1u, 2u, 3u}) {
        BotMatch::Settings s;
        s.setup = BotMatch::OfflineSetup(mode, seats);
        s.autoSeats = {0};
        s.diceSeed = seed;
        BotMatch::Counts a = BotMatch::Play(s);
        BotMatch::Counts b = BotMatch::Play(s);
        EXPECT_TRUE(a.finished) << static_cast<int>(mode) << " " << seats << " " << seed;
        EXPECT_EQ(a.rolls, b.rolls);
        EXPECT_EQ(a.places, b.places);
        EXPECT_EQ(static_cast<int>(a.places.size()), seats - 1);
        EXPECT_GT(a.moves, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace core
