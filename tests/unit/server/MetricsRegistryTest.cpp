#include <gtest/gtest.h>

#include <stdexcept>

#include "server/metrics/MetricsRegistry.h"

namespace ludo::server::metrics {
namespace {

TEST(MetricsRegistryTest, WritesEachFamilyOnceWithItsTypeAndEscapedLabels) {
  MetricsRegistry registry;
  registry.GetCounter("t_refused_total", "Refused\nevents", {{"reason", "rate"}}).Add(3);
  registry.GetCounter("t_refused_total", "Refused\nevents", {{"reason", "a\"b\\c"}}).Add();
  registry.GetGauge("t_open", "Open things").Set(2.5);
  const std::string text = registry.Render();
  EXPECT_EQ(text,
            "# HELP t_open Open things\n"
            "# TYPE t_open gauge\n"
            "t_open 2.5\n"
            "# HELP t_refused_total Refused\\nevents\n"
            "# TYPE t_refused_total counter\n"
            "t_refused_total{reason=\"a\\\"b\\\\c\"} 1\n"
            "t_refused_total{reason=\"rate\"} 3\n");
  EXPECT_EQ(registry.Read("t_refused_total", {{"reason", "rate"}}), 3);
}

TEST(MetricsRegistryTest, AHistogramsBucketsAreCumulativeAndEndInPlusInf) {
  MetricsRegistry registry;
  auto& h = registry.GetHistogram("t_latency_seconds", "Latency", {0.1, 1}, {{"path", "x"}});
  for (double v : {0.05, 0.1, 0.5, 7.0}) h.Observe(v);
  const std::string text = registry.Render();
  EXPECT_NE(text.find("t_latency_seconds_bucket{path=\"x\",le=\"0.1\"} 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_latency_seconds_bucket{path=\"x\",le=\"1\"} 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_latency_seconds_bucket{path=\"x\",le=\"+Inf\"} 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_latency_seconds_sum{path=\"x\"} 7.65\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_latency_seconds_count{path=\"x\"} 4\n"), std::string::npos) << text;
}

TEST(MetricsRegistryTest, SamplersOfOneSeriesAddUpAndStopWithTheirSampling) {
  MetricsRegistry registry;
  Sampling a = registry.Sample("t_rooms", "Rooms", {{"state", "playing"}}, [] { return 2.0; });
  {
    Sampling b = registry.Sample("t_rooms", "Rooms", {{"state", "playing"}}, [] { return 3.0; });
    EXPECT_EQ(registry.Read("t_rooms", {{"state", "playing"}}), 5);
  }
  EXPECT_EQ(registry.Read("t_rooms", {{"state", "playing"}}), 2);
  a.Reset();
  EXPECT_EQ(registry.Render().find("t_rooms{"), std::string::npos) << "a gone sampler writes nothing";
}

TEST(MetricsRegistryTest, RefusesNamesTheFormatDoesNotAllowAndASecondTypeForOneName) {
  MetricsRegistry registry;
  registry.GetGauge("t_one", "One");
  EXPECT_THROW(registry.GetCounter("t_one", "One"), std::invalid_argument);
  EXPECT_THROW(registry.GetCounter("t_no_suffix", "Counter"), std::invalid_argument);
  EXPECT_THROW(registry.GetGauge("1st", "Bad"), std::invalid_argument);
  EXPECT_THROW(registry.GetGauge("t_has space", "Bad"), std::invalid_argument);
  EXPECT_THROW(registry.GetGauge("t_ok", "Bad label", {{"le", "1"}}), std::invalid_argument);
  EXPECT_THROW(registry.GetGauge("t_ok", "Twice", {{"a", "1"}, {"a", "2"}}), std::invalid_argument);
  EXPECT_THROW(registry.GetHistogram("t_h", "Unsorted", {1, 0.5}), std::invalid_argument);
}

}  // namespace
}  // namespace ludo::server::metrics
