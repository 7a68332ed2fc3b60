// `admin ledger check`: each invariant of the coins, broken on purpose by rows written directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "server/admin/AdminCommands.h"
#include "server/admin/LedgerCheck.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"
#include "server/store/sqlite/SqliteConnection.h"

namespace ludo::server {
namespace {

class LedgerCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitCrypto()); }
  void TearDown() override {
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  /// A fresh database with a settled match (m-won: a beat b at stake 100) and a refunded one (m-gone).
  void Fill() {
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    dir_ = std::filesystem::temp_directory_path() / ("ludo-ledger-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "t.db").string();
    std::string error;
    store_ = OpenStore("sqlite:" + path_, error);
    ASSERT_TRUE(store_) << error;
    for (std::string* id : {&a_, &b_, &c_}) {
      NewAccount n;
      n.customIdHash = RandomHex(8);
      *id = store_->CreateAccount(n, 1)->id;
      ASSERT_TRUE(store_
                      ->ApplyWalletChange(*id, "",
                                          [](const WalletState&) -> Result<WalletChange> {
                                            WalletChange ch;
                                            ch.deltas.push_back({500, std::string(ledger::kNewAccount), ""});
                                            return ch;
                                          })
                      .ok());
    }
    for (const char* id : {"m-won", "m-gone"}) {
      StoredMatch m;
      m.id = id;
      m.room = "r";
      m.stake = 100;
      m.commitment = std::string(64, 'c');
      m.refereeNode = "single";
      m.seats = {{a_, "A", false, 0}, {b_, "B", false, 0}};
      ASSERT_TRUE(store_->HoldMatch(m, 1000)->held);
    }
    StoredMatch won = **store_->GetMatch("m-won");
    won.seats[0].place = 1;
    won.seats[1].place = 2;
    ASSERT_EQ(store_->SettleMatch(won, 2000)->claim, SettleClaim::Settled);
    ASSERT_EQ(store_->RefundMatch("m-gone", 3000)->size(), 2u);
  }
  void Plant(const std::string& sql) {
    std::string error;
    auto raw = SqliteConnection::Open(path_, error);
    ASSERT_TRUE(raw) << error;
    SqlResult r = raw->ExecuteScript(sql);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  std::string Row(const std::string& account, std::int64_t amount, std::string_view reason, const std::string& match) {
    return "INSERT INTO ledger (account_id, amount, reason, reference, balance_after, created_at_ms) VALUES ('" +
           account + "', " + std::to_string(amount) + ", '" + std::string(reason) + "', 'match " + match +
           "', 1000, 4000);";
  }
  int RunCheck(std::string& printed) {
    testing::internal::CaptureStdout();
    int code = RunAdminCommand({"ledger", "check", "--db", "sqlite:" + path_});
    printed = testing::internal::GetCapturedStdout();
    return code;
  }

  std::filesystem::path dir_;
  std::string path_, a_, b_, c_;
  std::unique_ptr<Store> store_;
};

TEST_F(LedgerCheckTest, SoundMoneyPassesAndEachBrokenInvariantIsReportedWithANonZeroExit) {
  Fill();
  auto clean = CheckLedgerInvariants(*store_);
  ASSERT_TRUE(clean.ok()) << clean.error().message;
  for (const auto& p : *clean) ADD_FAILURE() << p.subject << ": " << p.what;
  std::string printed;
  EXPECT_EQ(RunCheck(printed), 0) << printed;

  struct Case {
    const char* name;
    std::function<std::string()> plant;
    const char* reported;
  };
  const std::vector<Case> cases{
      {"balance off its ledger",
       [&] { return "UPDATE wallets SET balance = balance + 5 WHERE account_id = '" + a_ + "';"; },
       "differs from its ledger sum"},
      {"unknown money state", [] { return std::string("UPDATE matches SET money_state = 'paid' WHERE id = 'm-won';"); },
       "no known state"},
      {"paid and refunded", [&] { return Row(b_, 100, ledger::kStakeRefund, "m-won"); },
       "both prize and stake refund rows"},
      {"a prize off the table", [] { return std::string("UPDATE ledger SET amount = 300 WHERE reason = 'prize';"); },
       "was paid 300 coins in prizes; its places and held stakes pay 200 coins"},
      {"a prize for a seat without a place", [&] { return Row(b_, 100, ledger::kPrize, "m-won"); },
       "was paid 100 coins in prizes; its places and held stakes pay 0 coins"},
      {"a refund without a held stake", [&] { return Row(c_, 100, ledger::kStakeRefund, "m-gone"); },
       "got a stake refund of 100 coins for a held stake of 0 coins"},
      {"a refunded match that kept a stake",
       [&] { return "DELETE FROM ledger WHERE reason = 'stake refund' AND account_id = '" + b_ + "';"; },
       "did not go back"},
      {"a stake row that no seat holds", [&] { return Row(c_, -100, ledger::kStake, "m-won"); },
       "holds 0 coins but its stake rows took 100 coins"},
      {"a prize for no match record", [&] { return Row(a_, 100, ledger::kPrize, "ghost"); },
       "match ghost: has ledger rows but no match record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    Plant(c.plant());
    EXPECT_EQ(RunCheck(printed), 1);
    EXPECT_NE(printed.find(c.reported), std::string::npos) << printed;
  }
}

}  // namespace
}  // namespace ludo::server
