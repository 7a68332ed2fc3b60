// The stakes and prizes of a refereed match, paid into the wallet once per match id.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "server/backend/WalletSettlement.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"

namespace ludo::server {
namespace {

/// The match record the referee keeps, for the settlement's own writes.
StoredMatch Record(const SettledMatch& m, bool ended) {
  StoredMatch r;
  r.id = m.matchId;
  r.room = m.room;
  r.mode = m.mode;
  r.tableType = m.tableType;
  r.isPrivate = m.isPrivate;
  r.stake = m.stake;
  for (const auto& s : m.seats) r.seats.push_back({s.userId, s.userId, s.isBot, ended ? s.place : 0});
  r.commitment = std::string(64, '0');
  r.startedAtMs = 1;
  if (ended) {
    r.serverSeed = std::string(64, '1');
    r.endedAtMs = 2;
  }
  r.refereeNode = std::string(kSingleNode);
  return r;
}

// Gives each test its own SQLite file in a randomly named directory, so balances and settled match
// ids don't carry over from one test to the next.
class WalletSettlementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCrypto());
    dir_ = std::filesystem::temp_directory_path() / ("ludo-settle-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    std::string error;
    store_ = OpenStore("sqlite:" + (dir_ / "t.db").string(), error);
    ASSERT_TRUE(store_) << error;
  }
  void TearDown() override {
    // The store goes before its directory: some platforms refuse to delete a database file that is
    // still open.
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Opens an account and returns its id. The coins arrive as a wallet change with a reason, so the
  // ledger check at the end of a test has an entry behind them, and the counters start at "0".
  std::string Player(std::int64_t coins) {
    NewAccount n;
    n.customIdHash = RandomHex(8);
    std::string id = store_->CreateAccount(n, 1)->id;
    EXPECT_TRUE(store_
                    ->ApplyWalletChange(id, "",
                                        [&](const WalletState&) -> Result<WalletChange> {
                                          WalletChange c;
                                          c.deltas.push_back({coins, "new account", ""});
                                          c.userData = {{"GamesPlayed", "0"},
                                                        {"TotalEarnings", "0"},
                                                        {"TwoPlayerWins", "0"},
                                                        {"FourPlayerWins", "0"}};
                                          return c;
                                        })
                    .ok());
    return id;
  }
  // -1 stands for an account without a balance, which no expected amount here equals.
  std::int64_t Coins(const std::string& id) { return store_->GetBalance(id)->value_or(-1); }
  std::string Value(const std::string& id, const std::string& key) {
    auto data = store_->GetUserData(id);
    for (const auto& e : *data)
      if (e.key == key) return e.value;
    // A missing key reads differently from an empty or zero counter, so it can't pass for one.
    return "<absent>";
  }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(WalletSettlementTest, AFourSeatMatchChargesHumansOnceAndPaysThePlacesOnce) {
  std::string ann = Player(500), bob = Player(500);
  WalletSettlement settlement(*store_);
  SettledMatch m{
      "m-1",    "room", 0, 1, false, 100, {{ann, false, 0}, {"_BOT1", true, 0}, {bob, false, 0}, {"_BOT2", true, 0}},
      "single", 0};
  ASSERT_TRUE(settlement.HoldStakes(Record(m, false), m).ok());
  ASSERT_TRUE(settlement.HoldStakes(Record(m, false), m).ok());  // a repeated call charges nothing more
  EXPECT_EQ(Coins(ann), 400);
  EXPECT_EQ(Coins(bob), 400);
  EXPECT_EQ(Value(ann, "GamesPlayed"), "1");

  m.seats = {{ann, false, 2}, {"_BOT1", true, 1}, {bob, false, 3}, {"_BOT2", true, 4}};
  ASSERT_TRUE(settlement.Settle(Record(m, true), m).ok());
  ASSERT_TRUE(settlement.Settle(Record(m, true), m).ok());
  EXPECT_EQ(Coins(ann), 500) << "second of four: 1x the stake";
  EXPECT_EQ(Value(ann, "TotalEarnings"), "100");
  EXPECT_EQ(Value(ann, "FourPlayerWins"), "0");
  EXPECT_EQ(Coins(bob), 400);

  SettledMatch next{
      "m-2",    "room", 0, 1, false, 100, {{ann, false, 1}, {bob, false, 2}, {"_BOT1", true, 3}, {"_BOT2", true, 4}},
      "single", 0};
  ASSERT_TRUE(settlement.HoldStakes(Record(next, false), next).ok());
  ASSERT_TRUE(settlement.Settle(Record(next, true), next).ok());
  EXPECT_EQ(Coins(ann), 700) << "first of four: 3x the stake";
  EXPECT_EQ(Value(ann, "FourPlayerWins"), "1");
  EXPECT_EQ(Value(ann, "TotalEarnings"), "400");
  EXPECT_EQ(Coins(bob), 400);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_F(WalletSettlementTest, APrivateTableCountsNoWinAndAShortWalletPaysWhatItHolds) {
  std::string ann = Player(1000), poor = Player(30);
  WalletSettlement settlement(*store_);
  SettledMatch m{"p-1", "12345678", 0, 2, true, 50, {{ann, false, 0}, {poor, false, 0}}, "single", 0};
  ASSERT_TRUE(settlement.HoldStakes(Record(m, false), m).ok());
  EXPECT_EQ(Coins(poor), 0);
  m.seats = {{ann, false, 1}, {poor, false, 2}};
  ASSERT_TRUE(settlement.Settle(Record(m, true), m).ok());
  EXPECT_EQ(Coins(ann), 1050) << "two seats: the winner takes 2x, second place nothing";
  EXPECT_EQ(Value(ann, "TwoPlayerWins"), "0");
  EXPECT_EQ(Value(ann, "FourPlayerWins"), "0");
  EXPECT_EQ(Coins(poor), 0);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

}  // namespace
}  // namespace ludo::server
