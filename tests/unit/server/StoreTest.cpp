// One store suite, run against SQLite and (with LUDO_TEST_PG set) PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "protocol/Limits.h"
#include "server/admin/LedgerCheck.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"
#include "server/store/SqlStore.h"
#include "server/store/postgres/PgConnection.h"
#include "server/store/postgres/PostgresStore.h"
#include "server/store/sqlite/SqliteConnection.h"

namespace ludo::server {
namespace {

using protocol::ErrorCode;

// Gives a number below 10^12 for naming a directory or database, so that runs side by side, or
// leftovers of a broken run, do not collide. The generator is seeded once per process.
std::string RandomSuffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(rng() % 1000000000000ull);
}

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCrypto());
    std::string error;
    if (GetParam() == "sqlite") {
      dir_ = std::filesystem::temp_directory_path() / ("ludo-store-" + RandomSuffix());
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / "t.db").string();
    } else {
      const char* pg = std::getenv("LUDO_TEST_PG");
      if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "LUDO_TEST_PG is not set (run under scripts/with-postgres)";
      RegisterPostgresStore();
      admin_ = PgConnection::Open(pg, error);
      ASSERT_TRUE(admin_) << error;
      dbName_ = "ludo_t_" + RandomSuffix();
      ASSERT_TRUE(admin_->ExecuteScript("CREATE DATABASE " + dbName_).ok);
      std::string base = pg;
      url_ = base.substr(0, base.rfind('/') + 1) + dbName_;
    }
    store_ = OpenStore(url_, error);
    ASSERT_TRUE(store_) << error;
  }
  void TearDown() override {
    store_.reset();
    if (admin_) admin_->ExecuteScript("DROP DATABASE IF EXISTS " + dbName_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Creates an account known by the hash of a custom id. ASSERT_TRUE cannot be used in a function
  // that returns a value, so a failure is recorded with EXPECT_TRUE and an empty Account comes
  // back.
  Account Guest(const std::string& customId) {
    NewAccount n;
    n.customIdHash = HashSecret(customId);
    auto a = store_->CreateAccount(n, 1000);
    EXPECT_TRUE(a.ok());
    return a.ok() ? *a : Account{};
  }

  /// Opens a wallet with coins (a "new account" grant).
  void Grant(const std::string& id, std::int64_t coins) {
    // The empty request key means that the change is not remembered for replay, so two grants to
    // one account would both pay.
    auto r = store_->ApplyWalletChange(id, "", [&](const WalletState&) -> Result<WalletChange> {
      WalletChange c;
      c.deltas.push_back({coins, "new account", id});
      return c;
    });
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  std::string Data(const std::string& id, const std::string& key) {
    auto data = store_->GetUserData(id);
    for (const auto& e : *data)
      if (e.key == key) return e.value;
    // A marker instead of an empty string, because an empty value is valid user data and must be
    // told apart from a missing key.
    return "<absent>";
  }
  /// Spends `price` under a request key; the answer names the balance seen.
  Result<WalletResult> Spend(const std::string& id, const std::string& key, std::int64_t price) {
    // The planner does not look at whether the balance suffices. It asks for a negative delta and
    // leaves the refusal to the store, which is what the wallet tests check. The answer text
    // records the balance from before the change.
    return store_->ApplyWalletChange(id, key, [&](const WalletState& s) -> Result<WalletChange> {
      WalletChange c;
      c.deltas.push_back({-price, "pack purchase", key});
      c.answer = "saw " + std::to_string(s.balance);
      return c;
    });
  }

  std::filesystem::path dir_;
  std::string url_, dbName_;
  std::unique_ptr<PgConnection> admin_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, AccountsAreFoundByEachSignInKindAndUniqueKeysAreAnswered) {
  Account g = Guest("device-1");
  EXPECT_EQ(g.id.size(), 16u);
  auto byCustom = store_->FindAccountByCustomId(HashSecret("device-1"));
  // The result has two layers: ok() says that the query worked, has_value() that an account was
  // found. An unknown id is therefore an ok result holding nothing, not an error.
  ASSERT_TRUE(byCustom.ok() && byCustom->has_value());
  EXPECT_EQ((*byCustom)->id, g.id);
  EXPECT_FALSE(store_->FindAccountByCustomId(HashSecret("device-2"))->has_value());

  NewAccount dup;
  dup.customIdHash = HashSecret("device-1");
  EXPECT_EQ(store_->CreateAccount(dup, 1).error().code, ErrorCode::InvalidRequest);
  NewAccount mail;
  mail.email = "Ann@Example.test";
  mail.passwordHash = "h";
  auto ann = store_->CreateAccount(mail, 1);
  ASSERT_TRUE(ann.ok());
  // Differs from the stored address in letter case alone, so the unique check and the lookup below
  // must both ignore case.
  mail.email = "ann@example.TEST";
  EXPECT_EQ(store_->CreateAccount(mail, 1).error().code, ErrorCode::EmailTaken);
  auto byMail = store_->FindAccountByEmail("ANN@example.test");
  ASSERT_TRUE(byMail.ok() && byMail->has_value());
  EXPECT_EQ((*byMail)->id, ann->id);
  EXPECT_EQ((*byMail)->passwordHash, "h");
  NewAccount fb;
  fb.identityId = "10001";
  ASSERT_TRUE(store_->CreateAccount(fb, 1).ok());
  EXPECT_EQ(store_->CreateAccount(fb, 1).error().code, ErrorCode::IdentityLinkedElsewhere);
}

TEST_P(StoreTest, UserDataUpsertsRemovesAndRefusesAWriteOverTheKeyLimitAsAWhole) {
  Account a = Guest("d");
  ASSERT_TRUE(store_->UpdateUserData(a.id, {{"Coins", "2", true, 0}, {"Secret", "x", false, 0}}, {}).ok());
  ASSERT_TRUE(store_->UpdateUserData(a.id, {{"Coins", "5", true, 0}}, {"Secret"}).ok());
  auto data = store_->GetUserData(a.id);
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data->size(), 1u);
  EXPECT_EQ((*data)[0].value, "5");
  EXPECT_TRUE((*data)[0].isPublic);
  // The entries were passed in with a time of 0, so a positive value shows that the store sets the
  // time itself.
  EXPECT_GT((*data)[0].updatedAtMs, 0);

  std::vector<UserDataEntry> many;
  // One key fewer than the limit, because "Coins" is already there and takes the last place.
  for (std::size_t i = 0; i < protocol::kMaxUserDataKeys - 1; ++i)
    many.push_back({"k" + std::to_string(i), "v", true, 0});
  ASSERT_TRUE(store_->UpdateUserData(a.id, many, {}).ok());  // exactly at the limit
  // The write mixes a permitted update of "Coins" with one new key too many. Both must be refused
  // together, so "Coins" has to stay at 5 and the key count at the limit.
  auto over = store_->UpdateUserData(a.id, {{"Coins", "9", true, 0}, {"one-too-many", "v", true, 0}}, {});
  EXPECT_EQ(over.error().code, ErrorCode::LimitExceeded);
  auto after = store_->GetUserData(a.id);
  EXPECT_EQ(after->size(), protocol::kMaxUserDataKeys);
  for (const auto& e : *after) {
    if (e.key == "Coins") {
      EXPECT_EQ(e.value, "5") << "the refused write was applied in part";
    }
  }
}

TEST_P(StoreTest, TextsRoundTripExactlyAndAreNeverSpliced) {
  Account a = Guest("d");
  // Quotes, a backslash, text outside ASCII, an empty string, placeholders of both dialects and
  // LIKE wildcards: each would be altered or break the statement if values were pasted into the
  // SQL text.
  const std::vector<std::string> values = {"'; DROP TABLE accounts;--", "Ünïcødé 🎲", "a\"b\\c", "", "$1 ?1 %_"};
  std::vector<UserDataEntry> entries;
  for (std::size_t i = 0; i < values.size(); ++i) entries.push_back({"k" + std::to_string(i), values[i], true, 0});
  ASSERT_TRUE(store_->UpdateUserData(a.id, entries, {}).ok());
  auto data = store_->GetUserData(a.id);
  ASSERT_EQ(data->size(), values.size());
  // Compares by position, so it also relies on the entries coming back in the order k0 to k4.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ((*data)[i].value, values[i]);
  EXPECT_TRUE(store_->GetAccount(a.id)->has_value());
}

TEST_P(StoreTest, LinkingMovesAnIdentityOnlyWhenForced) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->LinkIdentity(a.id, "10001", false).ok());
  EXPECT_EQ(store_->LinkIdentity(b.id, "10001", false).error().code, ErrorCode::IdentityLinkedElsewhere);
  EXPECT_EQ((*store_->FindAccountByIdentity("10001"))->id, a.id);
  // Forcing moves the identity instead of sharing it: the lookup now leads to b, and a is left
  // with an empty identityId.
  ASSERT_TRUE(store_->LinkIdentity(b.id, "10001", true).ok());
  EXPECT_EQ((*store_->FindAccountByIdentity("10001"))->id, b.id);
  EXPECT_TRUE((*store_->GetAccount(a.id))->identityId.empty());
}

TEST_P(StoreTest, FriendsAreOneWayAndMustExist) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->SetDisplayName(b.id, b.id).ok());
  ASSERT_TRUE(store_->AddFriend(a.id, b.id, 1).ok());
  ASSERT_TRUE(store_->AddFriend(a.id, b.id, 2).ok());  // twice is once
  EXPECT_EQ(store_->AddFriend(a.id, "NOSUCHACCOUNT000", 1).error().code, ErrorCode::FriendNotFound);
  // Adding oneself gets the same answer as adding an unknown account.
  EXPECT_EQ(store_->AddFriend(a.id, a.id, 1).error().code, ErrorCode::FriendNotFound);
  auto list = store_->ListFriends(a.id);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].displayName, b.id);
  EXPECT_TRUE(store_->ListFriends(b.id)->empty());
  EXPECT_TRUE(*store_->RemoveFriend(a.id, b.id));
  // The result tells whether a row was removed, so removing twice is no error but answers false
  // the second time.
  EXPECT_FALSE(*store_->RemoveFriend(a.id, b.id));
}

TEST_P(StoreTest, RecoveryTokensWorkOnceExpireAndOnlyTheNewestOfAnAccountLives) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->PutRecoveryToken("t1", a.id, 2000).ok());
  ASSERT_TRUE(store_->PutRecoveryToken("t2", a.id, 2000).ok());
  ASSERT_TRUE(store_->PutRecoveryToken("tb", b.id, 2000).ok());
  EXPECT_FALSE(store_->TakeRecoveryToken("t1", 1999)->has_value()) << "ended by the newer link";
  EXPECT_EQ(store_->TakeRecoveryToken("t2", 1999)->value_or(""), a.id);
  EXPECT_FALSE(store_->TakeRecoveryToken("t2", 1999)->has_value()) << "used";
  // The expiry time itself is already too late: a token put with 2000 works at 1999 and is refused
  // at 2000. This token is b's, so a's newer links did not end it.
  EXPECT_FALSE(store_->TakeRecoveryToken("tb", 2000)->has_value()) << "expired";
}

TEST_P(StoreTest, SessionCutoffsAreKeptPerAccount) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->EndSessionsBefore(a.id, 1234567).ok());
  auto cutoffs = store_->ListSessionCutoffs();
  ASSERT_TRUE(cutoffs.ok());
  EXPECT_EQ(*cutoffs, (std::vector<std::pair<std::string, std::int64_t>>{{a.id, 1234567}}));
  EXPECT_EQ(*store_->SessionCutoff(a.id), 1234567);
  EXPECT_EQ(*store_->SessionCutoff(b.id), 0);
  EXPECT_EQ(*store_->SessionCutoff("no-such-account"), 0);
}

TEST_P(StoreTest, RedemptionsHoldCoinsOneAtATimeAndARejectionRefunds) {
  auto user = store_->CreateWebUser({"w1", "Ann", "Ann@Example.test", "h", ""}, 1);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(store_->CreateWebUser({"w2", "Ann", "ann@example.test", "h", ""}, 1).error().code, ErrorCode::EmailTaken);
  Account a = Guest("redeemer");
  Grant(a.id, 5000);
  Redemption r;
  r.ownerId = "w1";
  r.accountId = a.id;
  r.playerId = a.id;
  r.coins = 3000;
  r.status = "Pending";
  auto created = store_->CreateRedemption(r);
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_EQ(store_->CreateRedemption(r).error().code, ErrorCode::WrongState) << "one open request per account";
  // The coins leave the wallet when the request is made, not when it is decided: 5000 - 3000 =
  // 2000. The refused second request took nothing.
  EXPECT_EQ(**store_->GetBalance(a.id), 2000);
  // The id of the open request is also written into the player's profile data under this key.
  EXPECT_EQ(Data(a.id, "activeWithDrawlID"), std::to_string(created->id));

  EXPECT_TRUE(*store_->DecideRedemption(created->id, "Rejected", 5));
  EXPECT_FALSE(*store_->DecideRedemption(created->id, "Approved", 6)) << "decided once";
  EXPECT_EQ((*store_->GetRedemption(created->id))->status, "Rejected");
  EXPECT_EQ(**store_->GetBalance(a.id), 5000) << "a rejection gives the coins back";

  // One coin more than the balance is refused, and the next request for exactly 5000 is accepted.
  r.coins = 5001;
  EXPECT_EQ(store_->CreateRedemption(r).error().code, ErrorCode::NotEnoughCoins);
  r.coins = 5000;
  auto second = store_->CreateRedemption(r);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(*store_->DecideRedemption(second->id, "Approved", 7));
  EXPECT_EQ(**store_->GetBalance(a.id), 0) << "an approval keeps the coins";
  EXPECT_EQ(store_->ListRedemptions()->size(), 2u);
  std::vector<std::string> reasons;
  auto rows = store_->ListLedger(a.id);
  for (const auto& e : *rows) reasons.push_back(e.reason);
  // Four rows for 5000 - 3000 + 3000 - 5000 = 0. Refused requests leave no row, and neither does
  // an approval, since the hold has already taken the coins.
  EXPECT_EQ(reasons,
            (std::vector<std::string>{"new account", "redemption hold", "redemption refund", "redemption hold"}));
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_P(StoreTest, UsersAreFoundByNameWithWildcardsEscaped) {
  Account x = Guest("x"), y = Guest("y");
  ASSERT_TRUE(store_->UpdateUserData(x.id, {{"PlayerName", "100%_Real", true, 0}}, {}).ok());
  ASSERT_TRUE(store_->UpdateUserData(y.id, {{"PlayerName", "100xyreal", true, 0}}, {}).ok());
  // As an unescaped LIKE pattern, "%_r" would match both names, since each has some character
  // before an r. Taken literally it is found in "100%_Real" alone, with letter case ignored.
  auto found = store_->FindAccountsByName("%_r", 10);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id, x.id);
  EXPECT_EQ(store_->FindAccountsByName("REAL", 10)->size(), 2u);
}

TEST_P(StoreTest, WalletChangesWriteOneLedgerRowEachAndKeepCoinsInTheProfile) {
  Account a = Guest("wallet");
  // An account has no wallet until its first change, and GetBalance then answers with an empty
  // optional rather than 0.
  EXPECT_FALSE(store_->GetBalance(a.id)->has_value());
  Grant(a.id, 1000);
  auto spent = Spend(a.id, "buy-1", 400);
  ASSERT_TRUE(spent.ok());
  EXPECT_EQ(spent->balance, 600);
  // The planner was shown the balance before its own change: it saw 1000, and the result holds
  // 600.
  EXPECT_EQ(spent->answer, "saw 1000");
  EXPECT_FALSE(spent->replayed);
  EXPECT_EQ(Data(a.id, "Coins"), "600");

  auto ledger = *store_->ListLedger(a.id);
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger[1].amount, -400);
  EXPECT_EQ(ledger[1].reason, "pack purchase");
  EXPECT_EQ(ledger[1].reference, "buy-1");
  EXPECT_EQ(ledger[1].balanceAfter, 600);
  EXPECT_GT(ledger[1].atMs, 0);
  EXPECT_EQ(store_->SummariseWallet(a.id)->ledgerSum, 600);
}

TEST_P(StoreTest, WalletRefusalsChangeNothing) {
  Account a = Guest("refusals");
  Grant(a.id, 100);
  // Too few coins, even when an earlier delta of the same change would have paid in.
  EXPECT_EQ(Spend(a.id, "k1", 101).error().code, ErrorCode::NotEnoughCoins);
  auto twoStep = store_->ApplyWalletChange(a.id, "", [](const WalletState&) -> Result<WalletChange> {
    WalletChange c;
    // The sum of +50 would be fine, but the first delta alone takes 100 to -50. Deltas are checked
    // one after another, and the refusal drops the user data of the same change too.
    c.deltas = {{-150, "paid spin", ""}, {200, "spin reward", ""}};
    c.userData["FortuneWheelLastFreeTime"] = "1";
    return c;
  });
  EXPECT_EQ(twoStep.error().code, ErrorCode::NotEnoughCoins) << "no intermediate balance goes below zero";
  // A refusing planner and an unknown account.
  auto refused = store_->ApplyWalletChange(a.id, "k2", [](const WalletState&) -> Result<WalletChange> {
    // An error returned by the planner reaches the caller with its own code, and nothing is
    // written.
    return protocol::MakeError(ErrorCode::WrongState, "not due");
  });
  EXPECT_EQ(refused.error().code, ErrorCode::WrongState);
  EXPECT_EQ(Spend("NOSUCHACCOUNT", "k", 1).error().code, ErrorCode::AccountNotFound);
  EXPECT_EQ(**store_->GetBalance(a.id), 100);
  // The grant is still the one ledger row, so none of the four refusals left a trace.
  EXPECT_EQ(store_->ListLedger(a.id)->size(), 1u);
  EXPECT_EQ(Data(a.id, "FortuneWheelLastFreeTime"), "<absent>");
  // A refused key is not spent: the same key may succeed later.
  EXPECT_TRUE(Spend(a.id, "k1", 100).ok());
}

TEST_P(StoreTest, ARetriedRequestAnswersTheSameAndPaysOnceAndClaimsHoldOnce) {
  Account a = Guest("retry"), b = Guest("other");
  Grant(a.id, 1000);
  Grant(b.id, 1000);
  auto first = Spend(a.id, "req-7", 300);
  auto again = Spend(a.id, "req-7", 300);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->replayed);
  // The retry returns the stored answer "saw 1000", although the balance is 700 by then. A freshly
  // planned change would have answered "saw 700" and charged another 300.
  EXPECT_EQ(again->answer, first->answer);
  EXPECT_EQ(again->balance, 700);
  EXPECT_EQ(**store_->GetBalance(a.id), 700);
  EXPECT_TRUE(Spend(b.id, "req-7", 300).ok()) << "request keys belong to one account";

  auto claim = [&](const std::string& id) {
    return store_->ApplyWalletChange(id, "", [](const WalletState&) -> Result<WalletChange> {
      WalletChange c;
      c.deltas.push_back({25000, "store purchase", "tx-1"});
      // These changes carry no request key, so it is the claim that stops the second one. It
      // differs from a replay: the caller gets AlreadyDone, not the first answer.
      c.claims.push_back("receipt:tx-1");
      return c;
    });
  };
  EXPECT_TRUE(claim(a.id).ok());
  EXPECT_EQ(claim(a.id).error().code, ErrorCode::AlreadyDone);
  EXPECT_EQ(claim(b.id).error().code, ErrorCode::AlreadyDone) << "a claim is once ever, not once per account";
  // 700 left after the single spend plus one purchase of 25000. The other account keeps 700, as
  // its claim was refused.
  EXPECT_EQ(**store_->GetBalance(a.id), 25700);
  EXPECT_EQ(**store_->GetBalance(b.id), 700);
}

TEST_P(StoreTest, LedgerCheckListsAnAccountWhoseBalanceWasChangedBehindTheLedger) {
  Account a = Guest("check"), b = Guest("fine");
  Grant(a.id, 50);
  Grant(b.id, 60);
  EXPECT_TRUE(store_->CheckLedger()->empty());
  // Only a hand edit of the database can do this.
  std::string error;
  // Opens the same database beside the store, since the store's own changes keep wallet and ledger
  // in step. substr(7) cuts off the "sqlite:" prefix to leave the file path.
  auto raw = GetParam() == "sqlite" ? std::unique_ptr<SqlConnection>(SqliteConnection::Open(url_.substr(7), error))
                                    : std::unique_ptr<SqlConnection>(PgConnection::Open(url_, error));
  ASSERT_TRUE(raw) << error;
  ASSERT_TRUE(raw->Execute("UPDATE wallets SET balance = 2000000000 WHERE account_id = $1", {a.id}).ok);
  auto mismatches = *store_->CheckLedger();
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(mismatches[0].accountId, a.id);
  EXPECT_EQ(mismatches[0].balance, 2000000000);
  EXPECT_EQ(mismatches[0].ledgerSum, 50);
}

TEST_P(StoreTest, TwoDevicesSpendingAtOnceNeverOverspend) {
  Account a = Guest("racer");
  Grant(a.id, 1000);
  std::atomic<int> paid{0}, refused{0};
  std::vector<std::thread> devices;
  for (int d = 0; d < 2; ++d)
    devices.emplace_back([&, d] {
      for (int i = 0; i < 40; ++i) {
        // Each attempt has its own key, such as "d0-0" or "d1-39", so none is answered as a replay
        // and all 80 compete for the balance.
        auto r = Spend(a.id, "d" + std::to_string(d) + "-" + std::to_string(i), 30);
        (r.ok() ? paid : refused)++;
      }
    });
  for (auto& t : devices) t.join();
  // 1000 / 30 allows 33 payments and leaves 10; the other 80 - 33 = 47 attempts must be refused,
  // however the threads interleave. A lost update would show as more payments or a wrong rest.
  EXPECT_EQ(paid.load(), 33);
  EXPECT_EQ(refused.load(), 47);
  EXPECT_EQ(**store_->GetBalance(a.id), 10);
  EXPECT_EQ(store_->SummariseWallet(a.id)->ledgerSum, 10);
}

TEST_P(StoreTest, AWebAccountBelongsToOneGameAccount) {
  Account a = Guest("web-a");
  auto first = store_->BindWebUser(a.id, "Ann", 1);
  ASSERT_TRUE(first.ok());
  auto again = store_->BindWebUser(a.id, "Other name", 2);
  // Binding again finds the existing web user by the game account, so the other name does not
  // create a second one.
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ((*store_->GetWebUser(first->id))->accountId, a.id);
  // Its e-mail column is no address, so registering an address never meets it.
  EXPECT_EQ(first->email.find('@'), std::string::npos);
  EXPECT_TRUE(store_->CreateWebUser({"w9", "Ann", "ann@example.test", "h", ""}, 1).ok());
}

TEST_P(StoreTest, MigratingAgainChangesNothing) {
  Account a = Guest("a");
  // Guest has already written to the opened store, so its tables exist, and this run must accept
  // them and keep their rows.
  ASSERT_TRUE(store_->Migrate().ok());
  EXPECT_TRUE(store_->GetAccount(a.id)->has_value());
}

/// A match of `node` at stake 100 with these seats, as the referee records it when they are fixed.
StoredMatch SeatedMatch(const std::string& id, const std::string& node, std::vector<StoredSeat> seats,
                        std::int64_t epoch = 0) {
  StoredMatch m;
  m.id = id;
  m.room = "r-" + id;
  m.tableType = seats.size() == 2 ? 0 : 1;
  m.stake = 100;
  m.commitment = std::string(64, 'c');
  m.seats = std::move(seats);
  m.startedAtMs = 1000;
  m.refereeNode = node;
  m.epoch = epoch;
  return m;
}
StoredMatch Ended(StoredMatch m, const std::vector<int>& places) {
  for (std::size_t i = 0; i < places.size(); ++i) m.seats[i].place = places[i];
  m.serverSeed = std::string(64, 's');
  m.endedAtMs = 9000;
  return m;
}

TEST_P(StoreTest, MatchRecordsAreSeatedThenEndedByTheSettlementAndListedLatestFirst) {
  Account a = Guest("a");
  Grant(a.id, 1000);
  StoredMatch m = SeatedMatch("m-1", "single", {{a.id, "Ann", false, 0}, {"_BOT0", "Guest123456", true, 0}});
  m.mode = 1;
  m.firstSeat = 1;  // kept from the seating on
  ASSERT_TRUE(store_->HoldMatch(m, 1000)->held);
  StoredMatch later = m;
  later.id = "m-2";
  later.startedAtMs = 2000;
  ASSERT_TRUE(store_->HoldMatch(later, 2000)->held);

  m = Ended(m, {2, 1});
  m.clientSeeds = {std::string(64, '1')};
  m.rolls = {{0, 0, 6}, {1, 0, 3}, {2, 1, 1}};
  m.moves = {{0, 2, 6}, {0, 2, 3}};
  m.steps = {"r:0:6", "m:0:2:6", "r:0:3", "m:0:2:3", "h:0", "r:1:1", "l:0"};
  m.firstSeat = 0;  // the end writes no first seat over the seating's
  ASSERT_EQ(store_->SettleMatch(m, 9000)->claim, SettleClaim::Settled);
  StoredMatch unknown = m;
  unknown.id = "nope";
  EXPECT_EQ(store_->SettleMatch(unknown, 9000).error().code, ErrorCode::NotFound);

  auto got = store_->GetMatch("m-1");
  ASSERT_TRUE(got.ok() && got->has_value());
  const StoredMatch& g = **got;
  EXPECT_EQ(g.serverSeed, m.serverSeed);
  EXPECT_EQ(g.clientSeeds, m.clientSeeds);
  EXPECT_EQ(g.rolls, m.rolls);
  EXPECT_EQ(g.moves, m.moves);
  EXPECT_EQ(g.steps, m.steps);
  EXPECT_EQ(g.firstSeat, 1);
  ASSERT_EQ(g.seats.size(), 2u);
  EXPECT_EQ(g.seats[1].userId, "_BOT0");
  EXPECT_TRUE(g.seats[1].isBot);
  EXPECT_EQ(g.seats[0].place, 2);
  EXPECT_EQ(g.seats[0].held, 100);
  EXPECT_EQ(g.seats[1].held, 0);
  EXPECT_EQ(g.endedAtMs, 9000);
  EXPECT_EQ(g.mode, 1);
  EXPECT_EQ(g.stake, 100);
  EXPECT_EQ(g.moneyState, money::kSettled);
  EXPECT_FALSE(store_->GetMatch("none")->has_value());

  auto list = store_->ListMatches(10);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, "m-2");
  EXPECT_EQ((*list)[0].moneyState, money::kSeated);
  EXPECT_EQ((*list)[1].seats.size(), 2u);
  EXPECT_EQ(store_->ListMatches(1)->size(), 1u);
}

TEST_P(StoreTest, AHoldIsAllOrNothingAndARepeatAnswersTheFirstOutcome) {
  Account a = Guest("a"), b = Guest("b"), c = Guest("c");
  Grant(a.id, 500);
  Grant(b.id, 30);
  // c has no wallet at all: it holds nothing.
  StoredMatch m = SeatedMatch(
      "m-1", "single", {{a.id, "A", false, 0}, {b.id, "B", false, 0}, {c.id, "C", false, 0}, {"_BOT", "G", true, 0}});
  auto hold = store_->HoldMatch(m, 1000);
  ASSERT_TRUE(hold.ok()) << hold.error().message;
  EXPECT_FALSE(hold->held);
  ASSERT_EQ(hold->shortSeats.size(), 2u);
  std::map<std::string, std::int64_t> shortOf;
  for (const auto& s : hold->shortSeats) shortOf[s.accountId] = s.balance;
  EXPECT_EQ(shortOf, (std::map<std::string, std::int64_t>{{b.id, 30}, {c.id, 0}}));
  EXPECT_EQ(**store_->GetBalance(a.id), 500);
  EXPECT_EQ(store_->ListLedger(a.id)->size(), 1u);
  EXPECT_EQ(Data(a.id, "GamesPlayed"), "<absent>");
  EXPECT_FALSE(store_->GetMatch("m-1")->has_value());

  // Without the short seats (refused at the table) the others are held; a repeat holds nothing more.
  m.seats[1].refused = m.seats[2].refused = true;
  ASSERT_TRUE(store_->HoldMatch(m, 1000)->held);
  ASSERT_TRUE(store_->HoldMatch(m, 1000)->held);
  EXPECT_EQ(**store_->GetBalance(a.id), 400);
  EXPECT_EQ(**store_->GetBalance(b.id), 30);
  EXPECT_EQ(Data(a.id, "GamesPlayed"), "1");
  EXPECT_EQ(Data(a.id, "Coins"), "400");
  auto rows = *store_->ListLedger(a.id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.back().reason, ledger::kStake);
  EXPECT_EQ(rows.back().amount, -100);
  EXPECT_EQ(rows.back().reference, ledger::MatchReference("m-1"));
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_P(StoreTest, AMatchIsSettledOnceOrRefundedOnceAndNeverBoth) {
  Account a = Guest("a"), b = Guest("b");
  Grant(a.id, 500);
  Grant(b.id, 500);
  StoredMatch won = SeatedMatch("m-1", "n1", {{a.id, "A", false, 0}, {b.id, "B", false, 0}});
  StoredMatch gone = SeatedMatch("m-2", "n1", {{a.id, "A", false, 0}, {b.id, "B", false, 0}});
  ASSERT_TRUE(store_->HoldMatch(won, 1000)->held);
  ASSERT_TRUE(store_->HoldMatch(gone, 1000)->held);
  EXPECT_EQ(*store_->ListUnfinishedMatches("n1"), (std::vector<std::string>{"m-1", "m-2"}));

  auto settled = store_->SettleMatch(Ended(won, {1, 2}), 9000);
  ASSERT_TRUE(settled.ok()) << settled.error().message;
  EXPECT_EQ(settled->claim, SettleClaim::Settled);
  ASSERT_EQ(settled->prizes.size(), 1u);
  EXPECT_EQ(settled->prizes[0].accountId, a.id);
  EXPECT_EQ(settled->prizes[0].amount, 200);
  EXPECT_EQ(settled->prizes[0].balanceAfter, 500);
  // A retry (a lost answer, another server) pays nothing again and answers what was paid.
  auto replay = store_->SettleMatch(Ended(won, {2, 1}), 9500);
  EXPECT_EQ(replay->claim, SettleClaim::Replayed);
  ASSERT_EQ(replay->prizes.size(), 1u);
  EXPECT_EQ(replay->prizes[0].accountId, a.id);
  EXPECT_EQ(replay->prizes[0].amount, 200);
  EXPECT_TRUE(store_->RefundMatch("m-1", 9600)->empty());
  EXPECT_EQ((**store_->GetMatch("m-1")).seats[0].place, 1);

  auto refunds = store_->RefundMatch("m-2", 7000);
  ASSERT_TRUE(refunds.ok()) << refunds.error().message;
  EXPECT_EQ(refunds->size(), 2u);
  EXPECT_EQ(store_->SettleMatch(Ended(gone, {1, 2}), 9000)->claim, SettleClaim::Refused);
  EXPECT_TRUE(store_->RefundMatch("m-2", 8000)->empty());
  EXPECT_TRUE(store_->RefundMatch("none", 8000)->empty());
  auto m2 = **store_->GetMatch("m-2");
  EXPECT_EQ(m2.moneyState, money::kRefunded);
  EXPECT_TRUE(m2.abandoned);
  EXPECT_EQ(m2.endedAtMs, 7000);
  EXPECT_EQ(m2.seats[0].place, 0);

  EXPECT_EQ(**store_->GetBalance(a.id), 600);  // -100 +200 (m-1), -100 +100 (m-2)
  EXPECT_EQ(**store_->GetBalance(b.id), 400);
  EXPECT_EQ(Data(a.id, "TwoPlayerWins"), "1");
  EXPECT_EQ(Data(a.id, "TotalEarnings"), "200");
  EXPECT_TRUE(store_->ListUnfinishedMatches("n1")->empty());
  EXPECT_TRUE(store_->ListUnfinishedMatchNodes()->empty());
  // The ledger check reads both matches and their rows in one snapshot and finds nothing wrong.
  auto money = store_->ListMatchMoney();
  ASSERT_TRUE(money.ok()) << money.error().message;
  EXPECT_EQ(money->matches.size(), 2u);
  EXPECT_EQ(money->rows.size(), 7u);  // 4 stakes, 1 prize, 2 stake refunds
  auto problems = CheckLedgerInvariants(*store_);
  ASSERT_TRUE(problems.ok());
  for (const auto& p : *problems) ADD_FAILURE() << p.subject << ": " << p.what;
}

TEST_P(StoreTest, AFencedEpochCanNeitherSeatNorSettle) {
  Account a = Guest("a");
  Grant(a.id, 500);
  ASSERT_TRUE(store_->FenceNode("n1", 3).ok());
  StoredMatch old = SeatedMatch("m-old", "n1", {{a.id, "A", false, 0}, {"_BOT", "G", true, 0}}, 2);
  EXPECT_EQ(store_->HoldMatch(old, 1000).error().code, ErrorCode::WrongState);
  EXPECT_EQ(**store_->GetBalance(a.id), 500);
  // The fence is per node: another node's epoch 0 is fine.
  ASSERT_TRUE(store_->HoldMatch(SeatedMatch("m-other", "n2", {{a.id, "A", false, 0}}, 0), 1000)->held);

  StoredMatch current = SeatedMatch("m-1", "n1", {{a.id, "A", false, 0}, {"_BOT", "G", true, 0}}, 3);
  ASSERT_TRUE(store_->HoldMatch(current, 1000)->held);
  ASSERT_TRUE(store_->FenceNode("n1", 5).ok());
  ASSERT_TRUE(store_->FenceNode("n1", 1).ok());  // a fence only rises
  auto late = store_->SettleMatch(Ended(current, {1, 2}), 9000);
  ASSERT_TRUE(late.ok());
  EXPECT_EQ(late->claim, SettleClaim::Refused);
  EXPECT_NE(late->reason.find("fenced"), std::string::npos) << late->reason;
  EXPECT_EQ(**store_->GetBalance(a.id), 300);
  EXPECT_EQ(*store_->ListUnfinishedMatches("n1"), std::vector<std::string>{"m-1"});
  // The sweep refunds what the fenced node held.
  EXPECT_EQ(store_->RefundMatch("m-1", 9500)->size(), 1u);
  EXPECT_EQ(**store_->GetBalance(a.id), 400);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

TEST_P(StoreTest, ASettlementAndARefundRacingOnTwoConnectionsMakeExactlyOneMove) {
  Account a = Guest("a"), b = Guest("b");
  Grant(a.id, 1000);
  Grant(b.id, 1000);
  std::string error;
  auto other = OpenStore(url_, error);  // a second node on the same database
  ASSERT_TRUE(other) << error;
  int settledWins = 0;
  for (int round = 0; round < 10; ++round) {
    const std::string id = "m-" + std::to_string(round);
    StoredMatch m = SeatedMatch(id, "gone", {{a.id, "A", false, 0}, {b.id, "B", false, 0}});
    ASSERT_TRUE(store_->HoldMatch(m, 1000)->held);
    Result<MatchSettleResult> settled = MatchSettleResult{};
    Result<std::vector<StakeRefund>> refunded = std::vector<StakeRefund>{};
    std::thread t1([&] { settled = store_->SettleMatch(Ended(m, {1, 2}), 5000); });
    std::thread t2([&] { refunded = other->RefundMatch(id, 5000); });
    t1.join();
    t2.join();
    ASSERT_TRUE(settled.ok()) << settled.error().message;
    ASSERT_TRUE(refunded.ok()) << refunded.error().message;
    if (settled->claim == SettleClaim::Settled) {
      ++settledWins;
      EXPECT_TRUE(refunded->empty()) << id;
    } else {
      EXPECT_EQ(settled->claim, SettleClaim::Refused) << id;
      EXPECT_EQ(refunded->size(), 2u) << id;
    }
  }
  // Whichever won each round, the coins add up: a settled round moves 100 from b to a.
  EXPECT_EQ(**store_->GetBalance(a.id), 1000 + 100 * settledWins);
  EXPECT_EQ(**store_->GetBalance(b.id), 1000 - 100 * settledWins);
  EXPECT_TRUE(store_->CheckLedger()->empty());
}

// Runs each test once per dialect and uses the parameter as the suffix of the test's name. SetUp
// compares with "sqlite" and treats any other value as PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Dialects, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace ludo::server
