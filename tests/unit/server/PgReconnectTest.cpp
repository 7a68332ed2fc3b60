// The PostgreSQL store when its connection is cut under it (a restart, a terminated backend): the
// next call runs on a fresh connection; while the database refuses connections the store answers
// ServiceUnavailable, and works again once it takes them. Needs LUDO_TEST_PG (scripts/with-postgres).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"
#include "server/store/postgres/PgConnection.h"
#include "server/store/postgres/PostgresStore.h"

namespace ludo::server {
namespace {

using protocol::ErrorCode;
using protocol::Result;

class PgReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCrypto());
    const char* pg = std::getenv("LUDO_TEST_PG");
    if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "LUDO_TEST_PG is not set (run under scripts/with-postgres)";
    RegisterPostgresStore();
    std::string error;
    admin_ = PgConnection::Open(pg, error);
    ASSERT_TRUE(admin_) << error;
    dbName_ = "ludo_r_" + std::to_string(std::random_device{}() % 1000000000u);
    ASSERT_TRUE(admin_->ExecuteScript("CREATE DATABASE " + dbName_).ok);
    std::string base = pg;
    store_ = OpenStore(base.substr(0, base.rfind('/') + 1) + dbName_, error);
    ASSERT_TRUE(store_) << error;
  }
  void TearDown() override {
    store_.reset();
    if (admin_) {
      admin_->ExecuteScript("ALTER DATABASE " + dbName_ + " ALLOW_CONNECTIONS true");
      admin_->ExecuteScript("DROP DATABASE IF EXISTS " + dbName_ + " WITH (FORCE)");
    }
  }
  /// Ends every backend serving the store's database, as a restart of the server does.
  int CutTheStore() {
    SqlResult r = admin_->Execute(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()",
        {dbName_});
    EXPECT_TRUE(r.ok) << r.error;
    return static_cast<int>(r.rows.size());
  }
  std::string Guest(const std::string& customId) {
    NewAccount n;
    n.customIdHash = HashSecret(customId);
    auto a = store_->CreateAccount(n, 1000);
    EXPECT_TRUE(a.ok()) << (a.ok() ? "" : a.error().message);
    return a.ok() ? a->id : std::string();
  }

  std::unique_ptr<PgConnection> admin_;
  std::string dbName_;
  std::unique_ptr<Store> store_;
};

TEST_F(PgReconnectTest, TheFirstCallAfterTheConnectionWasCutSucceedsOnAFreshOne) {
  std::string ann = Guest("ann");
  ASSERT_FALSE(ann.empty());
  // A plain read, a write in a transaction, and a wallet change, each the first call on a cut connection.
  ASSERT_GE(CutTheStore(), 1);
  auto read = store_->GetAccount(ann);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->has_value());
  ASSERT_GE(CutTheStore(), 1);
  EXPECT_FALSE(Guest("bob").empty());
  ASSERT_GE(CutTheStore(), 1);
  auto paid = store_->ApplyWalletChange(ann, "grant-1", [&](const WalletState&) -> Result<WalletChange> {
    WalletChange c;
    c.deltas.push_back({500, "new account", ann});
    return c;
  });
  ASSERT_TRUE(paid.ok()) << paid.error().message;
  EXPECT_EQ(paid->balance, 500);
}

TEST_F(PgReconnectTest, ADatabaseThatRefusesConnectionsIsServiceUnavailableUntilItTakesThemAgain) {
  std::string ann = Guest("ann");
  ASSERT_TRUE(admin_->ExecuteScript("ALTER DATABASE " + dbName_ + " ALLOW_CONNECTIONS false").ok);
  ASSERT_GE(CutTheStore(), 1);
  auto away = store_->GetAccount(ann);
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.error().code, ErrorCode::ServiceUnavailable) << away.error().message;
  ASSERT_TRUE(admin_->ExecuteScript("ALTER DATABASE " + dbName_ + " ALLOW_CONNECTIONS true").ok);
  auto back = store_->GetAccount(ann);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(back->has_value());
}

}  // namespace
}  // namespace ludo::server
