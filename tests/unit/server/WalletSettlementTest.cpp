// A refereed match's money through the wallet: stakes held when the seats are fixed, prizes paid
// by the one prize table once.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "protocol/Economy.h"
#include "server/backend/WalletSettlement.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"

namespace ludo::server {
namespace {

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
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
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
  std::int64_t Coins(const std::string& id) { return store_->GetBalance(id)->value_or(-1); }
  std::string Value(const std::string& id, const std::string& key) {
    auto data = store_->GetUserData(id);
    for (const auto& e : *data)
      if (e.key == key) return e.value;
    return "<absent>";
  }

  /// The record of a match as the referee writes it: seats in turn order.
  static StoredMatch Record(const SettledMatch& m) {
    StoredMatch r;
    r.id = m.matchId;
    r.room = m.room;
    r.commitment = std::string(64, 'c');
    r.startedAtMs = 1000;
    for (const auto& s : m.seats) r.seats.push_back({s.userId, s.isBot ? "Guest100000" : "Player", s.isBot, 0});
    return r;
  }
  static SettledMatch Placed(SettledMatch m, const std::vector<int>& places) {
    for (std::size_t i = 0; i < places.size(); ++i) m.seats[i].place = places[i];
    return m;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(WalletSettlementTest, AFourSeatMatchHoldsHumansOnceAndPaysThePlacesOnce) {
  std::string ann = Player(500), bob = Player(500);
  WalletSettlement settlement(*store_);
  SettledMatch m{
      "m-1",    "room", 0, 1, false, 100, {{ann, false, 0}, {"_BOT1", true, 0}, {bob, false, 0}, {"_BOT2", true, 0}},
      "single", 0};
  ASSERT_TRUE(settlement.HoldStakes(Record(m), m)->held);
  ASSERT_TRUE(settlement.HoldStakes(Record(m), m)->held);  // the first outcome again, nothing held twice
  EXPECT_EQ(Coins(ann), 400);
  EXPECT_EQ(Coins(bob), 400);
  EXPECT_EQ(Value(ann, "GamesPlayed"), "1");

  SettledMatch end = Placed(m, {2, 1, 3, 4});
  auto first = settlement.Settle(Record(end), end);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->status, SettleStatus::Settled);
  ASSERT_EQ(first->prizes.size(), 1u);
  EXPECT_EQ(first->prizes[0].amount, 100) << "second of four: 1x the stake";
  auto again = settlement.Settle(Record(end), end);
  EXPECT_EQ(again->status, SettleStatus::Replayed);
  ASSERT_EQ(again->prizes.size(), 1u);
  EXPECT_EQ(again->prizes[0].amount, 100);
  EXPECT_EQ(again->prizes[0].balanceAfter, 500);
  EXPECT_EQ(Coins(ann), 500);
  EXPECT_EQ(Value(ann, "TotalEarnings"), "100");
  EXPECT_EQ(Value(ann, "FourPlayerWins"), "0");
  EXPECT_EQ(Coins(bob), 400);
  EXPECT_TRUE(settlement.Refund("m-1", "test")->empty()) << "a settled match refunds nothing";

  SettledMatch next{
      "m-2",    "room", 0, 1, false, 100, {{ann, false, 0}, {bob, false, 0}, {"_BOT1", true, 0}, {"_BOT2", true, 0}},
      "single", 0};
  ASSERT_TRUE(settlement.HoldStakes(Record(next), next)->held);
  next = Placed(next, {1, 2, 3, 4});
  ASSERT_EQ(settlement.Settle(Record(next), next)->status, SettleStatus::Settled);
  EXPECT_EQ(Coins(ann), 700) << "first of four: 3x the stake";
  EXPECT_EQ(Value(ann, "FourPlayerWins"), "1");
  EXPECT_EQ(Value(ann, "TotalEarnings"), "400");
  EXPECT_EQ(Coins(bob), 400);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_F(WalletSettlementTest, AShortWalletHoldsNothingForAnyoneAndAPrivateTableCountsNoWin) {
  std::string ann = Player(1000), poor = Player(30);
  WalletSettlement settlement(*store_);
  SettledMatch m{"p-1", "12345678", 0, 2, true, 50, {{ann, false, 0}, {poor, false, 0}}, "single", 0};
  auto hold = settlement.HoldStakes(Record(m), m);
  ASSERT_TRUE(hold.ok());
  EXPECT_FALSE(hold->held);
  ASSERT_EQ(hold->shortSeats.size(), 1u);
  EXPECT_EQ(hold->shortSeats[0].userId, poor);
  EXPECT_EQ(hold->shortSeats[0].balance, 30);
  EXPECT_EQ(Coins(ann), 1000);
  EXPECT_EQ(Value(ann, "GamesPlayed"), "0");
  EXPECT_FALSE(store_->GetMatch("p-1")->has_value());
  EXPECT_EQ(settlement.Settle(Record(m), m).error().code, protocol::ErrorCode::NotFound);

  std::string bob = Player(50);
  m.seats[1].userId = bob;
  ASSERT_TRUE(settlement.HoldStakes(Record(m), m)->held);
  m = Placed(m, {1, 2});
  ASSERT_EQ(settlement.Settle(Record(m), m)->status, SettleStatus::Settled);
  EXPECT_EQ(Coins(ann), 1050) << "two seats: the winner takes 2x, second place nothing";
  EXPECT_EQ(Value(ann, "TwoPlayerWins"), "0");
  EXPECT_EQ(Coins(bob), 0);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_F(WalletSettlementTest, EverySeatCountPaysByTheOnePrizeTable) {
  namespace eco = protocol::economy;
  // seat count -> what each place pays, in stakes.
  const std::vector<std::vector<std::int64_t>> table{{1}, {2, 0}, {2, 1, 0}, {3, 1, 0, 0}};
  WalletSettlement settlement(*store_);
  for (std::size_t n = 1; n <= table.size(); ++n) {
    SettledMatch m{"t-" + std::to_string(n), "room", 0, n == 2 ? 0 : 1, false, 10, {}, "single", 0};
    std::vector<int> places;
    for (std::size_t i = 0; i < n; ++i) {
      m.seats.push_back({Player(10), false, 0});
      places.push_back(static_cast<int>(i) + 1);
    }
    ASSERT_TRUE(settlement.HoldStakes(Record(m), m)->held);
    m = Placed(m, places);
    ASSERT_EQ(settlement.Settle(Record(m), m)->status, SettleStatus::Settled);
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t expected = 10 * table[n - 1][i];
      EXPECT_EQ(eco::Prize(static_cast<int>(n), static_cast<int>(i) + 1, 10), expected)
          << n << " seats, place " << i + 1;
      EXPECT_EQ(Coins(m.seats[i].userId), expected) << n << " seats, place " << i + 1;
    }
  }
  // A refused seat holds nothing and does not count: three seats held at a four-seat table pay 2x/1x.
  SettledMatch m{"t-refused", "room", 0, 1, false, 10, {}, "single", 0};
  for (int i = 0; i < 4; ++i) m.seats.push_back({Player(10), false, 0});
  m.seats[3].refused = true;
  ASSERT_TRUE(settlement.HoldStakes(Record(m), m)->held);
  EXPECT_EQ(Coins(m.seats[3].userId), 10);
  m = Placed(m, {1, 2, 3, 0});
  ASSERT_EQ(settlement.Settle(Record(m), m)->status, SettleStatus::Settled);
  EXPECT_EQ(Coins(m.seats[0].userId), 20);
  EXPECT_EQ(Coins(m.seats[1].userId), 10);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

}  // namespace
}  // namespace ludo::server
