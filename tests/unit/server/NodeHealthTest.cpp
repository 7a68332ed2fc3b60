#include "server/health/NodeHealth.h"

#include <gtest/gtest.h>

namespace ludo::server {
namespace {

using std::chrono::milliseconds;

TEST(NodeHealthTest, NamesEachFailedPartWithHowLongItHasFailedAndRecovers) {
  milliseconds now{0};
  NodeHealth health([&now] { return now; }, milliseconds(0));
  std::string redis, database;
  int databaseProbes = 0;
  health.AddCheck("redis", [&redis] { return redis; });
  health.AddCheck("database", [&] {
    ++databaseProbes;
    return database;
  });
  EXPECT_TRUE(health.Ready().ready);
  EXPECT_EQ(health.Ready().status, "ok");

  redis = "redis unreachable";
  now = milliseconds(10000);
  auto first = health.Ready();
  EXPECT_FALSE(first.ready);
  EXPECT_EQ(first.status, "not ready: redis unreachable") << "it has only just failed";
  now = milliseconds(14200);
  database = "database unreachable";
  EXPECT_EQ(health.Ready().status, "not ready: redis unreachable for 4 s; database unreachable");
  now = milliseconds(16000);
  redis.clear();
  EXPECT_EQ(health.Ready().status, "not ready: database unreachable for 1 s");
  database.clear();
  EXPECT_EQ(health.Ready().status, "ok");
  EXPECT_EQ(databaseProbes, 6);
}

TEST(NodeHealthTest, AFreshAnswerIsReusedSoPollingCostsOneProbe) {
  milliseconds now{0};
  NodeHealth health([&now] { return now; }, milliseconds(500));
  int probes = 0;
  std::string trouble;
  health.AddCheck("database", [&] {
    ++probes;
    return trouble;
  });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(health.Ready().ready);
  EXPECT_EQ(probes, 1);
  trouble = "database unreachable";
  now = milliseconds(499);
  EXPECT_TRUE(health.Ready().ready) << "still the fresh answer";
  now = milliseconds(500);
  EXPECT_FALSE(health.Ready().ready);
  EXPECT_EQ(probes, 2);
}

}  // namespace
}  // namespace ludo::server
