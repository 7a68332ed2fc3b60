// The results' outbox on a ManualScheduler, with a settlement double that answers as told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "server/settlement/SettlementOutbox.h"

namespace ludo::server {
namespace {

namespace fs = std::filesystem;
using Millis = Scheduler::Millis;

/// Answers each Settle with the next scripted reply (ServiceUnavailable when `down`), recording
/// every call and which entries it was handed.
class ScriptedSettlement final : public MatchSettlement {
 public:
  protocol::Result<StakeHold> HoldStakes(const StoredMatch&, const SettledMatch&) override {
    return StakeHold{true, {}};
  }
  protocol::Result<SettleOutcome> Settle(const StoredMatch& record, const SettledMatch& match) override {
    calls.push_back(match.matchId);
    records.push_back(record);
    if (!folder.empty()) filePresentAtCall.push_back(!fs::is_empty(folder));
    if (down > 0) {
      --down;
      return protocol::Error{protocol::ErrorCode::ServiceUnavailable, "the database is not reachable"};
    }
    return SettleOutcome{answer, {{match.seats[0].userId, 300, 1300}}, answer == SettleStatus::Refused ? "fenced" : ""};
  }
  protocol::Result<std::vector<StakeRefund>> Refund(const std::string&, std::string_view) override {
    return std::vector<StakeRefund>{};
  }
  int down = 0;
  SettleStatus answer = SettleStatus::Settled;
  std::vector<std::string> calls;
  std::vector<StoredMatch> records;
  fs::path folder;
  std::vector<bool> filePresentAtCall;
};

class SettlementOutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("ludo-outbox-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    settlement.folder = folder;
  }
  void TearDown() override { fs::remove_all(folder); }
  OutboxSettings Settings() const { return OutboxSettings{folder, Millis(500), Millis(4000), {}}; }
  static StoredMatch Record(const std::string& id) {
    StoredMatch r;
    r.id = id;
    r.room = "r1";
    r.mode = 2;
    r.tableType = 1;
    r.stake = 100;
    r.seats = {{"acc-1", "Ann", false, 1}, {"_BOT0", "Bot", true, 2}};
    r.commitment = std::string(64, 'c');
    r.serverSeed = std::string(64, 's');
    r.clientSeeds = {std::string(64, 'a')};
    r.rolls = {{0, 0, 6}, {1, 1, 3}};
    r.moves = {{0, 2, 6}};
    r.startedAtMs = 10;
    r.endedAtMs = 20;
    r.refereeNode = "node-a";
    return r;
  }
  static SettledMatch Match(const std::string& id) {
    return SettledMatch{id, "r1", 2, 1, false, 100, {{"acc-1", false, 1}, {"_BOT0", true, 2}}, "node-a", 7};
  }
  std::size_t Files() const {
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  fs::path folder;
  ManualScheduler clock;
  ScriptedSettlement settlement;
};

TEST_F(SettlementOutboxTest, AResultIsWrittenBeforeItIsAppliedAndRetriedWithABackoffUntilTheStoreTakesIt) {
  settlement.down = 3;
  SettlementOutbox outbox(settlement, clock, Settings());
  std::vector<SettleOutcome> landed;
  auto first = outbox.Submit(Record("m-1"), Match("m-1"), [&](const SettleOutcome& o) { landed.push_back(o); });
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(first->has_value()) << "the store is away: pending";
  ASSERT_EQ(Files(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat((*fs::directory_iterator(folder)).path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(outbox.Pending(), 1u);

  // Tries at 0, +500, +1000 (doubled) fail; the one at +2000 lands.
  for (Millis wait : {Millis(500), Millis(1000)}) {
    clock.AdvanceBy(wait - Millis(1));
    std::size_t before = settlement.calls.size();
    clock.AdvanceBy(Millis(1));
    EXPECT_EQ(settlement.calls.size(), before + 1);
  }
  EXPECT_TRUE(landed.empty());
  clock.AdvanceBy(Millis(2000));
  ASSERT_EQ(settlement.calls.size(), 4u);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].status, SettleStatus::Settled);
  EXPECT_EQ(landed[0].prizes[0].balanceAfter, 1300);
  for (bool present : settlement.filePresentAtCall) EXPECT_TRUE(present) << "the file is there before each try";
  EXPECT_EQ(Files(), 0u) << "a taken result leaves nothing behind";
  EXPECT_EQ(outbox.Pending(), 0u);
  clock.AdvanceBy(Millis(60000));
  EXPECT_EQ(settlement.calls.size(), 4u) << "applied once";
}

TEST_F(SettlementOutboxTest, TheBackoffStopsGrowingAtItsBound) {
  settlement.down = 100;
  SettlementOutbox outbox(settlement, clock, Settings());
  ASSERT_TRUE(outbox.Submit(Record("m-1"), Match("m-1")).ok());
  clock.AdvanceBy(Millis(500 + 1000 + 2000 + 4000));
  const std::size_t calls = settlement.calls.size();
  clock.AdvanceBy(Millis(4000 * 3));
  EXPECT_EQ(settlement.calls.size(), calls + 3) << "one try every 4 s, never dropped";
  EXPECT_EQ(Files(), 1u);
}

TEST_F(SettlementOutboxTest, RefusedAndReplayedAreFinalAndTheCallerHearsAtOnce) {
  for (SettleStatus status : {SettleStatus::Refused, SettleStatus::Replayed}) {
    settlement.answer = status;
    settlement.calls.clear();
    SettlementOutbox outbox(settlement, clock, Settings());
    auto first = outbox.Submit(Record("m-2"), Match("m-2"));
    ASSERT_TRUE(first.ok() && first->has_value());
    EXPECT_EQ((*first)->status, status);
    EXPECT_EQ(Files(), 0u);
    clock.AdvanceBy(Millis(60000));
    EXPECT_EQ(settlement.calls.size(), 1u);
  }
}

TEST_F(SettlementOutboxTest, AResultLeftByAnEarlierRunIsAppliedWhole) {
  {
    settlement.down = 1000;
    SettlementOutbox outbox(settlement, clock, Settings());
    ASSERT_TRUE(outbox.Submit(Record("m-3"), Match("m-3")).ok());
    ASSERT_TRUE(outbox.Submit(Record("room/with odd:id"), Match("room/with odd:id")).ok());
  }  // the process ends with both kept
  ASSERT_EQ(Files(), 2u);
  std::ofstream(folder / "torn.settle") << "{\"version\":1,\"record\":";  // never renamed into place normally

  settlement.down = 0;
  settlement.calls.clear();
  settlement.records.clear();
  ManualScheduler restarted;
  SettlementOutbox outbox(settlement, restarted, Settings());
  EXPECT_EQ(outbox.ApplyPending(), 2);
  ASSERT_EQ(settlement.records.size(), 2u);
  const StoredMatch* m3 = settlement.records[0].id == "m-3" ? &settlement.records[0] : &settlement.records[1];
  const StoredMatch want = Record("m-3");
  EXPECT_EQ(m3->seats.size(), want.seats.size());
  EXPECT_EQ(m3->seats[0].place, 1);
  EXPECT_EQ(m3->rolls, want.rolls);
  EXPECT_EQ(m3->moves, want.moves);
  EXPECT_EQ(m3->serverSeed, want.serverSeed);
  EXPECT_EQ(m3->clientSeeds, want.clientSeeds);
  EXPECT_EQ(m3->endedAtMs, want.endedAtMs);
  EXPECT_EQ(m3->refereeNode, "node-a");
  EXPECT_EQ(outbox.Pending(), 0u);
  EXPECT_EQ(Files(), 1u) << "an unreadable file is left for an operator, not applied";
}

TEST_F(SettlementOutboxTest, TheEntryTextKeepsTheEpochAndRefusesAForeignShape) {
  auto back = ParseOutboxEntry(OutboxEntryText({Record("m-4"), Match("m-4")}));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->match.epoch, 7);
  EXPECT_EQ(back->match.node, "node-a");
  EXPECT_TRUE(back->match.seats[1].isBot);
  for (const char* text : {"", "[]", R"({"version":2})", R"({"version":1,"record":{"id":"a"},"match":{"matchId":"b"}})",
                           R"({"version":1,"record":{"id":"a","rolls":[[1,2]]},"match":{"matchId":"a"}})"})
    EXPECT_FALSE(ParseOutboxEntry(text).has_value()) << text;
}

}  // namespace
}  // namespace ludo::server
