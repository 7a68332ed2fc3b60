#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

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

TEST(NodeHealthTest, AQuestionAskedWhileARoundRunsGetsARoundThatBeganAfterIt) {
  NodeHealth health([] { return milliseconds(0); });
  std::promise<void> entered, gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> good{false};
  std::atomic<int> probes{0};
  health.AddCheck("database", [&]() -> std::string {
    if (probes.fetch_add(1) == 0) {
      entered.set_value();
      opened.wait();  // the first round holds here, its answer already taken
      return "database unreachable";
    }
    return good ? "" : "database unreachable";
  });
  auto first = std::async(std::launch::async, [&] { return health.Ready(); });
  entered.get_future().wait();
  good = true;  // mended while the first round runs: a later question must see it
  auto second = std::async(std::launch::async, [&] { return health.Ready(); });
  gate.set_value();
  EXPECT_FALSE(first.get().ready);
  EXPECT_TRUE(second.get().ready) << "the second caller came after the first round began";
  EXPECT_EQ(probes.load(), 2);
}

}  // namespace
}  // namespace ludo::server
