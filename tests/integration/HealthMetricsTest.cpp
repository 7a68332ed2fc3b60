// What /readyz and /metrics tell an operator of a real node, over real sockets.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "server/store/postgres/PostgresStore.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

/// The value of one series in a scrape (0 when the series is not there yet).
double SeriesValue(const std::string& scrape, const std::string& series) {
  std::size_t at = 0;
  while ((at = scrape.find(series + " ", at)) != std::string::npos) {
    if (at == 0 || scrape[at - 1] == '\n') return std::stod(scrape.substr(at + series.size() + 1));
    at += series.size();
  }
  return 0;
}

/// Two players in one plain room (no referee): what one raises the other hears.
struct TwoInARoom {
  std::unique_ptr<WsClient> a, b;
};

class HealthMetricsTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override {
    options.referee = false;
    if (const char* pg = std::getenv("LUDO_TEST_PG"); pg != nullptr && *pg != '\0' && UsesPostgres()) {
      server::RegisterPostgresStore();
      options.db = pg;
    }
  }
  virtual bool UsesPostgres() const { return false; }

  std::string Scrape() {
    HttpResult r = HttpCall("127.0.0.1", port(), "GET", "/metrics");
    EXPECT_EQ(r.status, 200);
    return r.body;
  }

  TwoInARoom SeatTwo(const std::string& room) {
    TwoInARoom t{InLobby(NewGuest()), InLobby(NewGuest())};
    t.a->Send(json::object{{"op", "createRoom"}, {"name", room}, {"options", {{"maxPlayers", 2}}}});
    EXPECT_TRUE(t.a->Got("joinedRoom", kWaitMs));
    t.b->Send(json::object{{"op", "joinRoom"}, {"name", room}});
    EXPECT_TRUE(t.b->Got("joinedRoom", kWaitMs));
    return t;
  }

  static bool Relays(TwoInARoom& t, const std::string& text) {
    t.a->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "text"}, {"v", text}});
    auto ev = t.b->ReceiveOp("event", kWaitMs);
    return ev && ev->at("v").as_string() == text;
  }
};

TEST_F(HealthMetricsTest, AScrapePassesPromtoolAndARefusedEventMovesItsCounterByOne) {
  TwoInARoom t = SeatTwo("metrics-room");
  ASSERT_TRUE(Relays(t, "1;1"));
  const std::string refused = "ludo_events_refused_total{reason=\"no_room\"}";
  const std::string before = Scrape();
  auto lone = InLobby(NewGuest());
  lone->Send(json::object{{"op", "raise"}, {"code", 50}, {"ct", "text"}, {"v", "2;1"}});
  EXPECT_EQ(ErrorOf(lone->ReceiveOp("error", kWaitMs)), protocol::ErrorCode::NotInRoom);
  const std::string after = Scrape();
  EXPECT_EQ(SeriesValue(after, refused), SeriesValue(before, refused) + 1) << after;
  EXPECT_GE(SeriesValue(after, "ludo_connections"), 3) << after;
  EXPECT_GE(SeriesValue(after, "ludo_rooms{state=\"waiting\"}"), 1) << after;
  EXPECT_GE(SeriesValue(after, "ludo_events_in_total"), 2) << after;
  EXPECT_GE(SeriesValue(after, "ludo_relay_latency_seconds_count"), 2) << after;
  EXPECT_EQ(SeriesValue(after, "ludo_ready"), 1) << after;
  // One event relayed to the room's one other member: one in, one copy out.
  ASSERT_TRUE(Relays(t, "3;1"));
  const std::string relayed = Scrape();
  EXPECT_EQ(SeriesValue(relayed, "ludo_events_in_total"), SeriesValue(after, "ludo_events_in_total") + 1);
  EXPECT_EQ(SeriesValue(relayed, "ludo_events_out_total"), SeriesValue(after, "ludo_events_out_total") + 1);

  if (std::system("command -v promtool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "promtool is not installed (Debian's prometheus package, scripts/deps): the format is unchecked";
  const auto file = dir_.path() / "scrape.txt";
  std::ofstream(file) << after;
  const std::string command = "promtool check metrics < '" + file.string() + "' > '" + file.string() + ".out' 2>&1";
  int rc = std::system(command.c_str());
  std::ifstream out(file.string() + ".out");
  std::string said((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << said;
}

TEST_F(HealthMetricsTest, LivenessAndReadinessAnswerApartAndTheOldPathStays) {
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/livez").status, 200);
  for (const char* path : {"/readyz", "/healthz"}) {
    HttpResult r = HttpCall("127.0.0.1", port(), "GET", path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(json::parse(r.body).at("status").as_string(), "ok") << path;
  }
}

class DatabaseDownTest : public HealthMetricsTest {
 protected:
  bool UsesPostgres() const override { return true; }
};

TEST_F(DatabaseDownTest, WithTheDatabaseStoppedTheNodeIsNotReadyAndSaysWhyWhileARunningRoomStillRelays) {
  const char* control = std::getenv("LUDO_TEST_PG_CONTROL");
  if (options_.db.rfind("postgresql://", 0) != 0 || control == nullptr)
    GTEST_SKIP() << "needs PostgreSQL that the test may stop: run under scripts/with-postgres";
  TwoInARoom t = SeatTwo("room-while-db-down");
  ASSERT_TRUE(Relays(t, "1;1"));
  ASSERT_EQ(std::system((std::string(control) + " stop").c_str()), 0);
  HttpResult ready;
  ASSERT_TRUE(io_.RunUntil([&] { return (ready = HttpCall("127.0.0.1", port(), "GET", "/readyz")).status == 503; },
                           3 * kWaitMs))
      << ready.body;
  EXPECT_NE(std::string(json::parse(ready.body).at("status").as_string()).find("not ready: database unreachable"),
            std::string::npos)
      << ready.body;
  EXPECT_EQ(HttpCall("127.0.0.1", port(), "GET", "/livez").status, 200) << "the process still serves";
  EXPECT_TRUE(Relays(t, "2;1")) << "the running room plays on";
  EXPECT_EQ(SeriesValue(Scrape(), "ludo_health_check_up{check=\"database\"}"), 0);
  ASSERT_EQ(std::system((std::string(control) + " start").c_str()), 0);
  EXPECT_TRUE(io_.RunUntil([&] { return HttpCall("127.0.0.1", port(), "GET", "/readyz").status == 200; }, 3 * kWaitMs));
}

}  // namespace
}  // namespace ludo::testing
