/*
 * Checks generated sound clips as raw 16-bit samples: every listed clip must be non-empty, short,
 * loud enough and unlike the others, and an unknown name must give an empty buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "render/art/SoundSynth.h"

using render::SoundSynth;

TEST(SoundSynth, EveryClipIsShortAudibleAndUnclipped) {
  std::set<std::vector<int16_t>> distinct;
  for (std::string_view clip : SoundSynth::Clips()) {
    auto pcm = SoundSynth::Make(clip);
    ASSERT_FALSE(pcm.empty()) << clip;
    EXPECT_LE(pcm.size(), size_t(SoundSynth::kSampleRate * 1.5)) << clip << " is too long for a game cue";
    int peak = 0;
    // Widening to int first lets abs handle -32768, whose positive value does not fit in int16_t.
    // Peaks must lie between 3277 and 29491.
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32767 / 10) << clip << " is nearly silent";
    EXPECT_LE(peak, int(32767 * 0.9) + 1) << clip << " clips";
    distinct.insert(pcm);
  }
  EXPECT_EQ(distinct.size(), SoundSynth::Clips().size()) << "two clips sound the same";
}

TEST(SoundSynth, KnowsEveryClipTheGamePlaysAndNothingElse) {
  for (const char* clip : {"step", "capture", "home", "win", "your_turn", "opponent_turn", "clock_warning", "dice_roll",
                           "join", "leave", "click"})
    EXPECT_FALSE(SoundSynth::Make(clip).empty()) << clip;
  EXPECT_TRUE(SoundSynth::Make("fanfare").empty());
}
