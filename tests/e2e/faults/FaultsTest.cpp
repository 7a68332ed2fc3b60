// The fault tier: real processes (ludo-server on SQLite or PostgreSQL, cluster nodes on Redis,
// headless clients) play staked matches while a fault strikes at a random moment: the server or
// a node stopped with SIGTERM, the database's connections killed, the database down, a node cut
// off from Redis, one account seating on two devices with coins for one table. After every round
// the books are checked as an operator would: `ludo-server admin ledger check` passes, no coin was
// made or lost across the players, and what each player's screen shows after signing in again is
// what the server holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "../cluster/LocalCluster.h"
#include "../online/Processes.h"
#include "CutLink.h"

namespace {

using boost::json::object;
using e2e::Client;
using e2e::Process;
using e2e::Str;

constexpr double kScale = 8.0;  // game time runs 8 x: a two-seat Quick match takes about 15 s
constexpr double kSignIn = 30;
constexpr double kStart = 90;
constexpr double kMatch = 300;  // a deadline, not a wait
constexpr int kInitialCoins = 2;
const std::string kTable = "table:Quick:TwoPlayer:1";

void Pause(int ms) {
  pollfd none{-1, 0, 0};
  poll(&none, 0, ms);
}

/// The seed of a test's random moments: printed, so a failing round can be replayed
/// (LUDO_FAULT_SEED=N).
std::uint64_t FaultSeed() {
  const char* given = std::getenv("LUDO_FAULT_SEED");
  std::uint64_t seed = given ? std::strtoull(given, nullptr, 10) : std::random_device{}();
  std::printf("fault seed %llu\n", static_cast<unsigned long long>(seed));
  return seed;
}

/// Runs a command to its end; its exit code and standard output.
struct Ran {
  int code = -1;
  std::string out;
};
Ran RunCommand(const std::vector<std::string>& argv, const std::string& errFile) {
  Process p(argv, errFile);
  Ran r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (auto line = p.NextLine(deadline)) r.out += *line + "\n";
  r.code = p.Wait(std::chrono::seconds(10));
  return r;
}

/// The operator's view of one database through `ludo-server admin`.
class Books {
 public:
  Books(std::string db, std::string dir) : db_(std::move(db)), dir_(std::move(dir)) {}

  Ran Check() const { return Admin({"ledger", "check"}); }
  /// The balance the server holds, or -1.
  std::int64_t Balance(const std::string& account) const {
    Ran r = Admin({"ledger", "show", account});
    auto at = r.out.rfind("balance ");
    return at == std::string::npos ? -1 : std::stoll(r.out.substr(at + 8));
  }
  /// The account's ledger rows by reason ("stake", "prize", "stake refund"...).
  std::map<std::string, int> Reasons(const std::string& account) const {
    std::map<std::string, int> count;
    std::istringstream lines(Admin({"ledger", "show", account}).out);
    std::string line;
    std::getline(lines, line);  // the header
    // Columns: ROW (8) TIME (24) AMOUNT (10) BALANCE (10) REASON (20) REFERENCE, one space apart.
    while (std::getline(lines, line)) {
      if (line.size() < 57 || line.rfind("balance ", 0) == 0) continue;
      std::string reason = line.substr(56, 20);
      reason.erase(reason.find_last_not_of(' ') + 1);
      ++count[reason];
    }
    return count;
  }
  /// How many recorded matches have not ended yet (the listing says "running" for them).
  int OpenMatches() const {
    std::istringstream lines(Admin({"matches", "list"}).out);
    std::string line;
    if (!std::getline(lines, line)) return -1;
    int endedColumn = -1, column = 0;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, '\t'); ++column)
      if (name == "ENDED_MS") endedColumn = column;
    int open = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string field;
      for (int c = 0; c <= endedColumn && std::getline(fields, field, '\t'); ++c) {
      }
      open += field == "running" || field == "0";
    }
    return open;
  }
  /// Waits (bounded) until every recorded match has ended: a settlement held back by a fault is
  /// applied once the fault is gone.
  bool WaitAllEnded(std::chrono::seconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (OpenMatches() == 0) return true;
      Pause(250);
    }
    return false;
  }
  Ran Adjust(const std::string& account, std::int64_t amount) const {
    return Admin({"coins", "adjust", account, std::to_string(amount), "fault tier set-up"});
  }

 private:
  Ran Admin(std::vector<std::string> args) const {
    std::vector<std::string> argv{LUDO_SERVER_BIN, "admin"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--db");
    argv.push_back(db_);
    return RunCommand(argv, dir_ + "/admin.err");
  }
  std::string db_;
  std::string dir_;
};

/// One player of a round: its home folder (so it signs in again as the same account) and its id.
struct Player {
  std::string home;
  std::string id;
  std::string signIn = "guest";  ///< the plan's sign-in step
};

/// The books after a round: the invariants hold, no coin was made or lost among the players, and
/// each player's screen, signing in again at `server`, shows what the server holds.
void ExpectBooksRight(const Books& books, const std::vector<Player>& players, std::int64_t coinsBefore,
                      const std::string& dir, const std::string& server) {
  Ran check = books.Check();
  EXPECT_EQ(check.code, 0) << check.out;
  std::int64_t total = 0;
  for (const auto& p : players) {
    std::int64_t balance = books.Balance(p.id);
    EXPECT_GE(balance, 0) << p.id;
    total += balance;
    Client again(dir, p.home, server, p.signIn + ";quit", kScale);
    auto shown = again.WaitFor("signed_in", kSignIn);
    ASSERT_TRUE(shown) << again.Dump();
    EXPECT_EQ(Str(*shown, "id"), p.id);
    EXPECT_EQ(shown->at("coins").to_number<std::int64_t>(), balance) << "the screen of " << p.id;
    again.process().Wait(std::chrono::seconds(30));
  }
  EXPECT_EQ(total, coinsBefore) << "coins were made or lost among the players";
}

/// Two new guests at one stake-1 table; returns once both boards started.
struct Table {
  std::unique_ptr<Client> a, b;
  Player pa, pb;
};
Table SeatTwoGuests(const std::string& dir, const std::string& tag, const std::string& server,
                    const std::string& table = kTable) {
  Table t;
  const std::string plan = "guest;" + table + ";auto;leave;quit";
  t.pa.home = tag + "a";
  t.pb.home = tag + "b";
  t.a = std::make_unique<Client>(dir, t.pa.home, server, plan, kScale);
  t.b = std::make_unique<Client>(dir, t.pb.home, server, plan, kScale);
  auto sa = t.a->WaitFor("signed_in", kSignIn);
  auto sb = t.b->WaitFor("signed_in", kSignIn);
  if (!sa || !sb) ADD_FAILURE() << t.a->Dump() << t.b->Dump();
  if (sa) t.pa.id = Str(*sa, "id");
  if (sb) t.pb.id = Str(*sb, "id");
  if (!t.a->WaitFor("match_start", kStart) || !t.b->WaitFor("match_start", kStart))
    ADD_FAILURE() << t.a->Dump() << t.b->Dump();
  return t;
}

/// The end of a round of several tables: every match ended with one prize paid (nothing twice,
/// nothing lost), then the books.
void ExpectEveryTablePaidOnce(std::vector<Table>& tables, const Books& books, const std::string& dir,
                              const std::string& server) {
  EXPECT_TRUE(books.WaitAllEnded(std::chrono::seconds(60)));
  std::vector<Player> players;
  for (auto& t : tables) {
    t.a.reset();
    t.b.reset();
    EXPECT_EQ(books.Reasons(t.pa.id)["prize"] + books.Reasons(t.pb.id)["prize"], 1);
    players.push_back(t.pa);
    players.push_back(t.pb);
  }
  ExpectBooksRight(books, players, static_cast<std::int64_t>(players.size()) * kInitialCoins, dir, server);
}

int Uniform(std::mt19937_64& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }


class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    random.seed(FaultSeed());
  }
  std::string dir;
  std::mt19937_64 random;
};

/// A single server stopped with SIGTERM mid-match: with room to drain, the match is played out
/// and paid; at a drain limit too short for it, it is refunded; never won by whoever stayed.
TEST_F(Faults, ASingleServerStoppedMidMatchPlaysItOutOrRefundsIt) {
  const std::string db = "sqlite:" + dir + "/ludo.db";
  Books books(db, dir);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool roomToDrain = round != 1;
    const std::string drain = roomToDrain ? "300" : "1";
    e2e::Server server(dir, 0, kScale, {"--drain-seconds", drain});
    Table t = SeatTwoGuests(dir, "r" + std::to_string(round), server.address());
    Pause(Uniform(random, 0, 4000));
    // Stop it as an operator does, and wait for it to go by itself.
    server.Signal(SIGTERM);
    if (roomToDrain) {
      // The match goes on to its end on both boards, and each player is paid once.
      EXPECT_TRUE(t.a->WaitFor("match_end", kMatch)) << t.a->Dump();
      EXPECT_TRUE(t.b->WaitFor("match_end", kMatch)) << t.b->Dump();
    }
    EXPECT_EQ(server.WaitExit(std::chrono::seconds(roomToDrain ? 300 : 60)), 0);
    t.a.reset();
    t.b.reset();
    e2e::Server again(dir, 0, kScale);
    ExpectBooksRight(books, {t.pa, t.pb}, 2 * kInitialCoins, dir, again.address());
    auto aRows = books.Reasons(t.pa.id);
    auto bRows = books.Reasons(t.pb.id);
    if (roomToDrain) {
      EXPECT_EQ(aRows["prize"] + bRows["prize"], 1) << "one winner, paid once";
      EXPECT_EQ(aRows["stake refund"] + bRows["stake refund"], 0);
    } else {
      EXPECT_EQ(aRows["stake refund"], aRows["stake"]);
      EXPECT_EQ(bRows["stake refund"], bRows["stake"]);
      EXPECT_EQ(aRows["prize"] + bRows["prize"], 0) << "a match cut short at the drain limit pays no prize";
    }
  }
}

/// A cluster node stopped with SIGTERM mid-match drains: its match ends and is paid once.
TEST_F(Faults, AClusterNodeStoppedMidMatchDrainsIt) {
  if (auto missing = e2e::LocalCluster::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  Books books(std::getenv("LUDO_TEST_PG"), dir);
  e2e::ClusterTiming timing;
  timing.timeScale = kScale;
  timing.extraArgs = {"--drain-seconds", "300"};
  e2e::LocalCluster cluster(dir, 2, timing);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round == 1) cluster.Restart(1);
    Table t = SeatTwoGuests(dir, "r" + std::to_string(round), cluster.address(1));
    Pause(Uniform(random, 0, 4000));
    cluster.Signal(1, SIGTERM);
    EXPECT_TRUE(t.a->WaitFor("match_end", kMatch)) << t.a->Dump();
    EXPECT_TRUE(t.b->WaitFor("match_end", kMatch)) << t.b->Dump();
    EXPECT_EQ(cluster.WaitExit(1, std::chrono::seconds(120)), 0);
    t.a.reset();
    t.b.reset();
    ExpectBooksRight(books, {t.pa, t.pb}, 2 * kInitialCoins, dir, cluster.address(2));
    EXPECT_EQ(books.Reasons(t.pa.id)["prize"] + books.Reasons(t.pb.id)["prize"], 1);
  }
}

/// PostgreSQL's connections killed every 0.3 s while three tables play to their ends: each match
/// is settled once, nothing paid twice, nothing lost.
TEST_F(Faults, DatabaseConnectionsKilledAroundMatchEndsSettleEachMatchOnce) {
  const char* pg = std::getenv("LUDO_TEST_PG");
  if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "needs PostgreSQL: run under scripts/with-postgres";
  Books books(pg, dir);
  e2e::Server server(dir, 0, kScale, {"--db", pg});
  std::vector<Table> tables;
  const char* modes[] = {"table:Quick:TwoPlayer:1", "table:Classic:TwoPlayer:1", "table:Master:TwoPlayer:1"};
  for (int i = 0; i < 3; ++i) tables.push_back(SeatTwoGuests(dir, "t" + std::to_string(i), server.address(), modes[i]));
  std::atomic<bool> stop{false};
  std::thread killer([&] {
    while (!stop) {
      RunCommand({"/usr/bin/psql", pg, "-qtAc",
           "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
           "backend_type = 'client backend'"},
          dir + "/killer.err");
      Pause(300);
    }
  });
  for (auto& t : tables) {
    EXPECT_TRUE(t.a->WaitFor("match_end", kMatch)) << t.a->Dump();
    EXPECT_TRUE(t.b->WaitFor("match_end", kMatch)) << t.b->Dump();
  }
  stop = true;
  killer.join();
  ExpectEveryTablePaidOnce(tables, books, dir, server.address());
}

/// PostgreSQL down for 40 s while two tables play: the ends wait ("prize pending") and are paid
/// once the database is back.
TEST_F(Faults, ADatabaseDownFortySecondsPaysEveryPrizeOnceItIsBack) {
  const char* pg = std::getenv("LUDO_TEST_PG");
  const char* control = std::getenv("LUDO_TEST_PG_CONTROL");
  if (pg == nullptr || *pg == '\0' || control == nullptr)
    GTEST_SKIP() << "needs PostgreSQL: run under scripts/with-postgres";
  Books books(pg, dir);
  e2e::Server server(dir, 0, kScale, {"--db", pg});
  std::vector<Table> tables;
  tables.push_back(SeatTwoGuests(dir, "t0", server.address(), "table:Quick:TwoPlayer:1"));
  tables.push_back(SeatTwoGuests(dir, "t1", server.address(), "table:Classic:TwoPlayer:1"));
  Pause(Uniform(random, 0, 5000));
  ASSERT_EQ(RunCommand({control, "stop"}, dir + "/pg.err").code, 0);
  const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  // The Quick table ends while the database is away.
  EXPECT_TRUE(tables[0].a->WaitFor("match_end", kMatch)) << tables[0].a->Dump();
  while (std::chrono::steady_clock::now() < back) Pause(200);
  ASSERT_EQ(RunCommand({control, "start"}, dir + "/pg.err").code, 0);
  for (auto& t : tables) EXPECT_TRUE(t.b->WaitFor("match_end", kMatch)) << t.b->Dump();
  ExpectEveryTablePaidOnce(tables, books, dir, server.address());
}

/// A node cut off from Redis for 25 s mid-match is fenced: its match is refunded once (by the
/// other node) or settled once, never both, and the node says it is not ready meanwhile.
TEST_F(Faults, ANodeCutFromRedisIsFencedAndItsMatchSettlesOnce) {
  if (auto missing = e2e::LocalCluster::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  Books books(std::getenv("LUDO_TEST_PG"), dir);
  e2e::ClusterTiming timing;
  timing.timeScale = kScale;
  std::unique_ptr<e2e::CutLink> link;
  timing.redisFor = [&](int node, const std::string& redis) {
    if (node != 2) return redis;
    link = std::make_unique<e2e::CutLink>(redis);
    return "127.0.0.1:" + std::to_string(link->port());
  };
  e2e::LocalCluster cluster(dir, 2, timing);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Table t = SeatTwoGuests(dir, "r" + std::to_string(round), cluster.address(2));
    Pause(Uniform(random, 0, 4000));
    link->Cut();
    const auto restore = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    // Past the lease's expiry the node knows it is fenced and says so to the balancer.
    Pause(3 * timing.expiryMs);
    EXPECT_EQ(cluster.Ready(2), false);
    while (std::chrono::steady_clock::now() < restore) Pause(200);
    link->Restore();
    EXPECT_TRUE(books.WaitAllEnded(std::chrono::seconds(120)));
    t.a.reset();
    t.b.reset();
    auto a = books.Reasons(t.pa.id);
    auto b = books.Reasons(t.pb.id);
    EXPECT_EQ(a["prize"] + b["prize"] + a["stake refund"] + b["stake refund"] > 0, true);
    EXPECT_FALSE(a["prize"] + b["prize"] > 0 && a["stake refund"] + b["stake refund"] > 0)
        << "a match both paid and refunded";
    ExpectBooksRight(books, {t.pa, t.pb}, 2 * kInitialCoins, dir, cluster.address(1));
  }
}

/// One account on two devices, with coins for one table, seats at two tables at once: one match
/// holds its stake, the other device is refused its seat.
TEST_F(Faults, TwoDevicesOfOneAccountWithCoinsForOneTableHoldOneStake) {
  const std::string db = "sqlite:" + dir + "/ludo.db";
  Books books(db, dir);
  e2e::Server server(dir, 0, kScale);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string email = "two" + std::to_string(round) + "@devices.test";
    const std::string signIn = "email:" + email + ":Secret-" + std::to_string(round);
    Client made(dir, "made" + std::to_string(round), server.address(),
                "register:" + email + ":Secret-" + std::to_string(round) + ":Twice;quit", kScale);
    auto account = made.WaitFor("signed_in", kSignIn);
    ASSERT_TRUE(account) << made.Dump();
    made.process().Wait(std::chrono::seconds(30));
    const std::string id = Str(*account, "id");
    // Coins for one stake-1 table only.
    ASSERT_EQ(books.Adjust(id, 1 - books.Balance(id)).code, 0);
    const std::string r = std::to_string(round);
    auto one = std::make_unique<Client>(dir, "one" + r, server.address(),
                                        signIn + ";table:Quick:TwoPlayer:1;auto;leave;quit", kScale);
    auto two = std::make_unique<Client>(dir, "two" + r, server.address(),
                                        signIn + ";table:Classic:TwoPlayer:1;auto;leave;quit", kScale);
    // The opponents leave soon after their match starts, so the account's one match ends quickly:
    // won, and paid from what was held. The other table is called off before its first roll.
    auto quick = std::make_unique<Client>(dir, "q" + r, server.address(),
                                          "guest;table:Quick:TwoPlayer:1;leave-match;quit", kScale);
    auto classic = std::make_unique<Client>(dir, "c" + r, server.address(),
                                            "guest;table:Classic:TwoPlayer:1;leave-match;quit", kScale);
    auto q = quick->WaitFor("signed_in", kSignIn);
    auto c = classic->WaitFor("signed_in", kSignIn);
    ASSERT_TRUE(q && c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (books.Reasons(id)["prize"] == 0 && std::chrono::steady_clock::now() < deadline) Pause(250);
    EXPECT_EQ(books.Reasons(id)["prize"], 1) << one->Dump() << two->Dump();
    EXPECT_TRUE(books.WaitAllEnded(std::chrono::seconds(60)));
    auto rows = books.Reasons(id);
    EXPECT_EQ(rows["stake"] - rows["stake refund"], 1) << "the account's one coin held for one table only";
    one.reset();
    two.reset();
    quick.reset();
    classic.reset();
    Player twice{"one" + r, id, signIn};
    ExpectBooksRight(books, {twice, {"q" + r, Str(*q, "id")}, {"c" + r, Str(*c, "id")}}, 1 + 2 * kInitialCoins, dir,
                     server.address());
  }
}

}  // namespace
