#include <gtest/gtest.h>

#include "app/AppOptions.h"
#include "app/FrameStats.h"

using app::ParseAppOptions;

TEST(AppOptions, ReadsTheRunOptions) {
  auto parsed =
      ParseAppOptions({"--demo", "4", "--screenshot-after", "15", "shot.png", "--seed", "7", "--window", "360x640"});
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  EXPECT_EQ(parsed.options.demoSeats, 4);
  EXPECT_DOUBLE_EQ(parsed.options.screenshotAfter, 15);
  EXPECT_EQ(parsed.options.screenshotFile, "shot.png");
  EXPECT_EQ(parsed.options.seed, 7u);
  EXPECT_EQ(parsed.options.windowWidth, 360);
  EXPECT_TRUE(parsed.options.FixedStep()) << "a screenshot run must be reproducible";
  EXPECT_FALSE(ParseAppOptions({"--demo", "2"}).options.FixedStep()) << "play runs on wall time";
  auto clicks = ParseAppOptions({"--click", "92,156@2", "--click", "360.5,640@0.25"}).options.clicks;
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_FLOAT_EQ(clicks[1].x, 360.5f);
  EXPECT_DOUBLE_EQ(clicks[1].at, 0.25);
}

TEST(AppOptions, RefusesWhatItCannotDo) {
  const std::vector<std::vector<std::string>> bad{{"--demo", "3"},
                                                  {"--demo"},
                                                  {"--screenshot-after", "5"},
                                                  {"--screenshot-after", "-1", "a.png"},
                                                  {"--bench-frames", "0"},
                                                  {"--window", "720"},
                                                  {"--seed", "x"},
                                                  {"--fly"},
                                                  {"--demo", "2", "--gallery"},
                                                  {"--click", "92,156"},
                                                  {"--click", "92;156@2"},
                                                  {"--click", "1,2@3x"}};
  for (const auto& args : bad) EXPECT_FALSE(ParseAppOptions(args).error.empty()) << args[0];
}

TEST(FrameStats, ReportsNearestRankQuantiles) {
  app::FrameStats stats;
  for (int i = 1; i <= 100; ++i) stats.Add(i, 2 * i, 3 * i);
  EXPECT_DOUBLE_EQ(stats.CpuQuantile(0.5), 50);
  EXPECT_DOUBLE_EQ(stats.CpuQuantile(0.99), 99);
  EXPECT_DOUBLE_EQ(stats.ProcessCpuQuantile(0.5), 100);
  EXPECT_DOUBLE_EQ(stats.WallQuantile(1.0), 300);
  EXPECT_DOUBLE_EQ(app::FrameStats().CpuQuantile(0.5), 0);
}
