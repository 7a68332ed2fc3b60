#include <gtest/gtest.h>

#include "server/health/NodeHealth.h"

namespace ludo::server {
namespace {

using std::chrono::milliseconds;

TEST(NodeHealthTest, NamesEachFailedPartWithHowLongItHasFailedAndRecovers) {
  milliseconds now{0};
  NodeHealth health([&now] { return now; });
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

}  // namespace
}  // namespace ludo::server
