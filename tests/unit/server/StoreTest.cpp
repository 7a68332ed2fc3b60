// One store suite, run against SQLite and (with LUDO_TEST_PG set) PostgreSQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "protocol/Limits.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"
#include "server/store/SqlStore.h"
#include "server/store/postgres/PgConnection.h"

namespace ludo::server {
namespace {

using protocol::ErrorCode;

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

  Account Guest(const std::string& customId) {
    NewAccount n;
    n.customIdHash = HashSecret(customId);
    auto a = store_->CreateAccount(n, 1000);
    EXPECT_TRUE(a.ok());
    return a.ok() ? *a : Account{};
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
  EXPECT_GT((*data)[0].updatedAtMs, 0);

  std::vector<UserDataEntry> many;
  for (std::size_t i = 0; i < protocol::kMaxUserDataKeys - 1; ++i)
    many.push_back({"k" + std::to_string(i), "v", true, 0});
  ASSERT_TRUE(store_->UpdateUserData(a.id, many, {}).ok());  // exactly at the limit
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
  const std::vector<std::string> values = {"'; DROP TABLE accounts;--", "Ünïcødé 🎲", "a\"b\\c", "", "$1 ?1 %_"};
  std::vector<UserDataEntry> entries;
  for (std::size_t i = 0; i < values.size(); ++i) entries.push_back({"k" + std::to_string(i), values[i], true, 0});
  ASSERT_TRUE(store_->UpdateUserData(a.id, entries, {}).ok());
  auto data = store_->GetUserData(a.id);
  ASSERT_EQ(data->size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ((*data)[i].value, values[i]);
  EXPECT_TRUE(store_->GetAccount(a.id)->has_value());
}

TEST_P(StoreTest, LinkingMovesAnIdentityOnlyWhenForced) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->LinkIdentity(a.id, "10001", false).ok());
  EXPECT_EQ(store_->LinkIdentity(b.id, "10001", false).error().code, ErrorCode::IdentityLinkedElsewhere);
  EXPECT_EQ((*store_->FindAccountByIdentity("10001"))->id, a.id);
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
  EXPECT_EQ(store_->AddFriend(a.id, a.id, 1).error().code, ErrorCode::FriendNotFound);
  auto list = store_->ListFriends(a.id);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].displayName, b.id);
  EXPECT_TRUE(store_->ListFriends(b.id)->empty());
  EXPECT_TRUE(*store_->RemoveFriend(a.id, b.id));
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
  EXPECT_FALSE(store_->TakeRecoveryToken("tb", 2000)->has_value()) << "expired";
}

TEST_P(StoreTest, SessionCutoffsAreKeptPerAccount) {
  Account a = Guest("a"), b = Guest("b");
  ASSERT_TRUE(store_->EndSessionsBefore(a.id, 1234567).ok());
  auto cutoffs = store_->ListSessionCutoffs();
  ASSERT_TRUE(cutoffs.ok());
  EXPECT_EQ(*cutoffs, (std::vector<std::pair<std::string, std::int64_t>>{{a.id, 1234567}}));
}

TEST_P(StoreTest, RedemptionsAreDecidedOnceAndUsersFoundByNameWithWildcardsEscaped) {
  auto user = store_->CreateWebUser({"w1", "Ann", "Ann@Example.test", "h"}, 1);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(store_->CreateWebUser({"w2", "Ann", "ann@example.test", "h"}, 1).error().code, ErrorCode::EmailTaken);
  Redemption r;
  r.ownerId = "w1";
  r.playerId = "P";
  r.coins = 2500;
  r.status = "Pending";
  auto created = store_->CreateRedemption(r);
  ASSERT_TRUE(created.ok());
  auto second = store_->CreateRedemption(r);
  EXPECT_GT(second->id, created->id);
  EXPECT_TRUE(*store_->DecideRedemption(created->id, "Approved", 5));
  EXPECT_FALSE(*store_->DecideRedemption(created->id, "Rejected", 6));
  EXPECT_EQ((*store_->GetRedemption(created->id))->status, "Approved");
  EXPECT_EQ(store_->ListRedemptions()->size(), 2u);

  Account x = Guest("x"), y = Guest("y");
  ASSERT_TRUE(store_->UpdateUserData(x.id, {{"PlayerName", "100%_Real", true, 0}}, {}).ok());
  ASSERT_TRUE(store_->UpdateUserData(y.id, {{"PlayerName", "100xyreal", true, 0}}, {}).ok());
  auto found = store_->FindAccountsByName("%_r", 10);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id, x.id);
  EXPECT_EQ(store_->FindAccountsByName("REAL", 10)->size(), 2u);
}

TEST_P(StoreTest, MigratingAgainChangesNothing) {
  Account a = Guest("a");
  ASSERT_TRUE(store_->Migrate().ok());
  EXPECT_TRUE(store_->GetAccount(a.id)->has_value());
}

TEST_P(StoreTest, MatchRecordsAreStartedThenEndedAndListedLatestFirst) {
  StoredMatch m;
  m.id = "m-1";
  m.room = "r-1";
  m.mode = 1;
  m.tableType = 1;
  m.stake = 500;
  m.commitment = std::string(64, 'c');
  m.seats = {{"A", "Ann", false, 0}, {"_BOT0", "Guest123456", true, 0}};
  m.startedAtMs = 1000;
  ASSERT_TRUE(store_->SaveMatchStart(m).ok());
  EXPECT_EQ(store_->SaveMatchStart(m).error().code, ErrorCode::InvalidRequest);

  StoredMatch later = m;
  later.id = "m-2";
  later.startedAtMs = 2000;
  ASSERT_TRUE(store_->SaveMatchStart(later).ok());

  m.serverSeed = std::string(64, 's');
  m.clientSeeds = {std::string(64, '1')};
  m.rolls = {{0, 0, 6}, {1, 0, 3}, {2, 1, 1}};
  m.moves = {{0, 2, 6}, {0, 2, 3}};
  m.seats[0].place = 2;
  m.seats[1].place = 1;
  m.endedAtMs = 9000;
  ASSERT_TRUE(store_->SaveMatchEnd(m).ok());
  StoredMatch unknown = m;
  unknown.id = "nope";
  EXPECT_EQ(store_->SaveMatchEnd(unknown).error().code, ErrorCode::NotFound);

  auto got = store_->GetMatch("m-1");
  ASSERT_TRUE(got.ok() && got->has_value());
  const StoredMatch& g = **got;
  EXPECT_EQ(g.serverSeed, m.serverSeed);
  EXPECT_EQ(g.clientSeeds, m.clientSeeds);
  EXPECT_EQ(g.rolls, m.rolls);
  EXPECT_EQ(g.moves, m.moves);
  ASSERT_EQ(g.seats.size(), 2u);
  EXPECT_EQ(g.seats[1].userId, "_BOT0");
  EXPECT_TRUE(g.seats[1].isBot);
  EXPECT_EQ(g.seats[0].place, 2);
  EXPECT_EQ(g.endedAtMs, 9000);
  EXPECT_EQ(g.mode, 1);
  EXPECT_EQ(g.stake, 500);
  EXPECT_FALSE(store_->GetMatch("none")->has_value());

  auto list = store_->ListMatches(10);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, "m-2");
  EXPECT_EQ((*list)[1].seats.size(), 2u);
  EXPECT_EQ(store_->ListMatches(1)->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dialects, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace ludo::server
