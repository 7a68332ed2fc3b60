// Which databases OpenStore opens: SQLite always, other dialects only once the program registered
// them. This program registers no PostgreSQL, as the game does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "server/store/OpenStore.h"
#include "server/store/sqlite/SqliteConnection.h"

namespace ludo::server {
namespace {

TEST(StoreDialectsTest, APostgresAddressWithoutTheDialectIsRefusedClearlyWithoutRepeatingIt) {
  struct Case {
    std::string db;
    std::string says;
  };
  for (const Case& c : {Case{"postgresql://ludo:hunter2secret@127.0.0.1:5432/ludo", "SQLite databases only"},
                        Case{"postgres://ludo:hunter2secret@127.0.0.1/ludo", "SQLite databases only"},
                        Case{"mysql://ludo:hunter2secret@127.0.0.1/ludo", "--db must be"}}) {
    std::string error;
    EXPECT_EQ(OpenStore(c.db, error), nullptr) << c.db;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2secret"), std::string::npos) << error;
  }
}

TEST(StoreDialectsTest, ARegisteredPrefixOpensThroughItsOpenerAndALaterRegistrationReplacesIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("ludo-dialects-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> asked;
  RegisterStoreDialect("scratch://", [&asked](const std::string& address, std::string& why) {
    asked.push_back(address);
    why = "the scratch database is away";
    return std::unique_ptr<SqlConnection>();
  });
  std::string error;
  EXPECT_EQ(OpenStore("scratch://one", error), nullptr);
  EXPECT_EQ(error, "the scratch database is away");

  const std::string file = (dir / "scratch.db").string();
  RegisterStoreDialect("scratch://", [&asked, file](const std::string& address, std::string& why) {
    asked.push_back(address);
    return std::unique_ptr<SqlConnection>(SqliteConnection::Open(file, why));
  });
  auto store = OpenStore("scratch://two", error);
  ASSERT_NE(store, nullptr) << error;  // opened and migrated
  EXPECT_EQ(asked, (std::vector<std::string>{"scratch://one", "scratch://two"}));
  store.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ludo::server
