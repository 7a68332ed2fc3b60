/*
 * Feeds argument lists to the command-line parser and compares the options or the error text that
 * come back, then checks the frame-time quantiles on known numbers. An empty error string means
 * the arguments were accepted, so the tests of good input assert that before they read the
 * options. Bad input goes through one table that pairs arguments with a piece of the message
 * expected for them. The help test ties the usage text to the parser through sample values, so an
 * option added to one without the other makes it fail.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/AppOptions.h"
#include "app/FrameStats.h"

using app::ParseAppOptions;

TEST(AppOptions, ReadsTheRunOptions) {
  auto parsed =
      ParseAppOptions({"--demo", "4", "--screenshot-after", "15", "shot.png", "--seed", "7", "--window", "360x640"});
  // Fatal on purpose: if the parser refused the line, the checks below would compare values that
  // were never read, and the message printed here tells why.
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  EXPECT_EQ(parsed.options.demoSeats, 4);
  EXPECT_DOUBLE_EQ(parsed.options.screenshotAfter, 15);
  EXPECT_EQ(parsed.options.screenshotFile, "shot.png");
  // Comparing with a filled optional checks two things at once, that a seed was given and that it
  // is 7.
  EXPECT_EQ(parsed.options.seed, std::optional<uint64_t>(7));
  EXPECT_EQ(parsed.options.windowWidth, 360);
  // The --screenshot-after option makes the difference: --demo with it runs on fixed steps, --demo
  // alone does not.
  EXPECT_TRUE(parsed.options.FixedStep()) << "a screenshot run must be reproducible";
  EXPECT_FALSE(ParseAppOptions({"--demo", "2"}).options.FixedStep()) << "play runs on wall time";
  // A repeated --click adds to the list in command-line order instead of replacing the earlier
  // one, so index 1 is the second click. Its values also show that X and SECONDS may have
  // fractions.
  auto clicks = ParseAppOptions({"--click", "92,156@2", "--click", "360.5,640@0.25"}).options.clicks;
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_FLOAT_EQ(clicks[1].x, 360.5f);
  EXPECT_DOUBLE_EQ(clicks[1].at, 0.25);
}

TEST(AppOptions, RefusesEveryBadValueAndSaysWhatItWants) {
  struct Case {
    std::vector<std::string> args;
    const char* saysPart;  ///< a part of the message that tells what was wrong
  };
  // Covers missing values, values out of range, text that is not a number and options that do not
  // go together. The seed 99999999999999999999 is above 18446744073709551615, the largest 64-bit
  // value, and must be refused rather than wrapped. "nan" needs its own case because comparisons
  // such as "below zero" are false for it, so a plain range check would let it through. The
  // messages quote the bad value where the table expects it in quotes.
  const std::vector<Case> bad{
      {{"--demo", "3"}, "2 or 4"},
      {{"--demo"}, "--demo needs 2|4"},
      {{"--screenshot-after", "5"}, "needs SECONDS and FILE"},
      {{"--screenshot-after", "-1", "a.png"}, "\"-1\""},
      {{"--bench-frames", "0"}, "above 0"},
      {{"--window", "720"}, "WIDTHxHEIGHT"},
      {{"--window", "80x100"}, "at least 90x160"},
      {{"--seed", "abc"}, "whole number"},
      {{"--seed", "-3"}, "\"-3\""},
      {{"--seed", "99999999999999999999"}, "whole number"},
      {{"--seconds", "soon"}, "\"soon\""},
      {{"--seconds", "nan"}, "\"nan\""},
      {{"--time-scale", "0"}, "above 0"},
      {{"--time-scale", "21"}, "at most 20"},
      {{"--time-scale", "x"}, "\"x\""},
      {{"--step-timeout", "0"}, "above 0"},
      {{"--step-timeout", "1m"}, "\"1m\""},
      {{"--server", "localhost"}, "HOST:PORT"},
      {{"--server", "127.0.0.1:99999"}, "HOST:PORT"},
      {{"--home", ""}, "folder"},
      {{"--autopilot", ""}, "plan"},
      {{"--fly"}, "unknown option \"--fly\""},
      {{"--demo", "2", "--gallery"}, "choose one"},
      {{"--demo", "2", "--autopilot", "guest"}, "--autopilot is an option of the game"},
      {{"--preview", "--server", "127.0.0.1:7450"}, "--server is an option of the game"},
      {{"--headless"}, "add --autopilot PLAN"},
      {{"--headless", "--demo", "4"}, "add --seconds S or --bench-frames N"},
      {{"--headless", "--autopilot", "guest", "--screenshot-dir", "d"}, "needs a window"},
      {{"--screenshot-dir", "d"}, "add --autopilot PLAN"},
      {{"--click", "92,156"}, "X,Y@SECONDS"},
      {{"--click", "92;156@2"}, "X,Y@SECONDS"},
      {{"--click", "1,2@3x"}, "X,Y@SECONDS"},
  };
  for (const auto& c : bad) {
    std::string error = ParseAppOptions(c.args).error;
    // The test looks for a part of the message, so the wording around it may change freely.
    // Printing args[0] relies on each case having at least one argument.
    EXPECT_NE(error.find(c.saysPart), std::string::npos) << c.args[0] << ": " << error;
    EXPECT_NE(error.find("see ludo --help"), std::string::npos) << c.args[0];
  }
  // The second parameter carries the server address from the environment. With no arguments at
  // all, a bad address there must still be refused, and the message must name the variable rather
  // than --server.
  EXPECT_NE(ParseAppOptions({}, "nowhere").error.find("LUDO_SERVER"), std::string::npos);
}

TEST(AppOptions, ReadsTheGameOptions) {
  auto parsed = ParseAppOptions({"--autopilot", "guest;quit", "--home", "h", "--time-scale", "4", "--step-timeout",
                                 "30", "--seed", "18446744073709551615", "--seconds", "3", "--window", "360x640"},
                                "127.0.0.1:7450");
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  const auto& o = parsed.options;
  // None of the arguments above picks a mode such as --demo or --gallery, so this is a run of the
  // game itself.
  EXPECT_FALSE(o.Tool());
  EXPECT_FALSE(o.FixedStep()) << "the game runs on wall time, as the server does";
  EXPECT_EQ(o.server, "127.0.0.1:7450");
  EXPECT_DOUBLE_EQ(o.timeScale, 4);
  EXPECT_DOUBLE_EQ(o.stepTimeout, 30);
  // The largest uint64_t. Reading it through a signed type would overflow, and reading it through
  // a double would round it.
  EXPECT_EQ(o.seed, std::optional<uint64_t>(18446744073709551615ull));
  EXPECT_EQ(ParseAppOptions({"--server", "10.0.0.1:1"}, "127.0.0.1:7450").options.server, "10.0.0.1:1")
      << "the command line wins over LUDO_SERVER";
  // Tests for an absent seed, which is not the same as a seed of 0: an optional holding 0 would
  // convert to true here.
  EXPECT_FALSE(ParseAppOptions({}).options.seed) << "the game draws its own";
}

// Every option --help lists is accepted, each is listed once, and everything it accepts is listed.
TEST(AppOptions, HelpListsExactlyTheOptionsTheParserTakes) {
  std::istringstream usage(app::UsageText());
  std::vector<std::string> listed;
  // An option line starts with two spaces and "--", and the name runs from index 2 to the next
  // space. For "  --seed N" that space is at index 8, so 8 - 2 = 6 characters give "--seed". With
  // no space after the name, find returns npos and substr takes the rest of the line.
  for (std::string line; std::getline(usage, line);)
    if (line.rfind("  --", 0) == 0) listed.push_back(line.substr(2, line.find(' ', 2) - 2));
  // The set drops duplicates, so a size smaller than the list's means a name came up twice.
  std::set<std::string> unique(listed.begin(), listed.end());
  EXPECT_EQ(unique.size(), listed.size()) << "an option is listed twice";
  // Holds values the parser must accept for each option. --screenshot-dir and --headless bring
  // --autopilot along because they are refused without it. A new option needs an entry here as
  // well as a line in the help text.
  const std::map<std::string, std::vector<std::string>> samples{{"--server", {"127.0.0.1:7450"}},
                                                                {"--home", {"h"}},
                                                                {"--identities", {"identities.json"}},
                                                                {"--autopilot", {"guest"}},
                                                                {"--step-timeout", {"5"}},
                                                                {"--time-scale", {"2"}},
                                                                {"--screenshot-dir", {"d", "--autopilot", "guest"}},
                                                                {"--two-seat-show", {}},
                                                                {"--demo", {"2"}},
                                                                {"--preview", {}},
                                                                {"--gallery", {}},
                                                                {"--bench-frames", {"3"}},
                                                                {"--screenshot-after", {"1", "f.png"}},
                                                                {"--seconds", {"1"}},
                                                                {"--click", {"1,2@3"}},
                                                                {"--headless", {"--autopilot", "guest"}},
                                                                {"--seed", {"1"}},
                                                                {"--window", {"360x640"}},
                                                                {"--help", {}}};
  for (const auto& name : listed) {
    auto sample = samples.find(name);
    // Fatal because the iterator is dereferenced just below, which is not allowed for end().
    ASSERT_NE(sample, samples.end()) << name << " is listed but the test has no sample for it";
    std::vector<std::string> args{name};
    args.insert(args.end(), sample->second.begin(), sample->second.end());
    EXPECT_EQ(ParseAppOptions(args).error, "") << name;
  }
  // The opposite direction: a name with a sample must also appear in the help text.
  for (const auto& [name, values] : samples) EXPECT_TRUE(unique.count(name)) << name << " is accepted but not listed";
  // The short form is checked apart, since the loop above collects names that start with two
  // dashes.
  EXPECT_TRUE(ParseAppOptions({"-h"}).options.help);
}

TEST(FrameStats, ReportsNearestRankQuantiles) {
  app::FrameStats stats;
  // The three times are i, 2i and 3i, so a mix-up of the CPU, process CPU and wall columns would
  // show in the results.
  for (int i = 1; i <= 100; ++i) stats.Add(i, 2 * i, 3 * i);
  // Nearest rank returns a value that was really added: rank 0.5 * 100 = 50 holds 50, where
  // interpolation between the middle frames would give 50.5.
  EXPECT_DOUBLE_EQ(stats.CpuQuantile(0.5), 50);
  EXPECT_DOUBLE_EQ(stats.CpuQuantile(0.99), 99);
  EXPECT_DOUBLE_EQ(stats.ProcessCpuQuantile(0.5), 100);
  EXPECT_DOUBLE_EQ(stats.WallQuantile(1.0), 300);
  // Without frames there is no rank to read, and the result must be 0.
  EXPECT_DOUBLE_EQ(app::FrameStats().CpuQuantile(0.5), 0);
}
