// Two servers on one store, as two nodes of a cluster: a reset made through one is seen by the
// other when it is told of it, or when it reads the store again after missing the news.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "server/context/SessionRevocations.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"

namespace ludo::server {
namespace {

class SessionRevocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCrypto());
    dir_ = std::filesystem::temp_directory_path() / ("ludo-revocations-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    std::string error;
    store_ = OpenStore("sqlite:" + (dir_ / "t.db").string(), error);
    ASSERT_TRUE(store_) << error;
    for (std::string* id : {&owner_, &other_}) {
      NewAccount n;
      n.customIdHash = RandomHex(8);
      *id = store_->CreateAccount(n, 1)->id;
    }
    here_ = std::make_unique<SessionRevocations>(*store_);
    there_ = std::make_unique<SessionRevocations>(*store_);
    ASSERT_TRUE(here_->Load().ok());
    ASSERT_TRUE(there_->Load().ok());
    there_->OnEnded([this](const std::string& account) { endedThere_.push_back(account); });
  }
  void TearDown() override {
    here_.reset();
    there_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
  std::string owner_, other_;
  std::unique_ptr<SessionRevocations> here_, there_;
  std::vector<std::string> endedThere_;
};

TEST_F(SessionRevocationsTest, AResetThroughOneServerIsToldOnceStoredAndTheOtherEndsItsConnections) {
  std::vector<std::pair<std::string, std::int64_t>> told;
  here_->OnEndedHere([&](const std::string& account, std::int64_t cutoff) { told.emplace_back(account, cutoff); });
  ASSERT_TRUE(here_->EndSessionsBefore(owner_, 5000).ok());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(owner_, std::int64_t{5000}));
  // Until it is told, the other server's copy still takes the old tokens.
  EXPECT_FALSE(there_->Ended(owner_, 4000));
  there_->EndedElsewhere(told[0].first, told[0].second);
  EXPECT_TRUE(there_->Ended(owner_, 4000));
  EXPECT_TRUE(there_->Ended(owner_, 5000)) << "a token of the reset's very millisecond is ended too";
  EXPECT_FALSE(there_->Ended(owner_, 5001));
  EXPECT_FALSE(there_->Ended(other_, 4000));
  EXPECT_EQ(endedThere_, std::vector<std::string>{owner_});
  // Older news does not lower the cutoff.
  there_->EndedElsewhere(owner_, 1000);
  EXPECT_TRUE(there_->Ended(owner_, 4000));
}

TEST_F(SessionRevocationsTest, ReadingTheStoreAgainCatchesUpOnTheResetsMissedAndOnlyThose) {
  ASSERT_TRUE(here_->EndSessionsBefore(owner_, 5000).ok());
  ASSERT_TRUE(there_->Load().ok());
  EXPECT_TRUE(there_->Ended(owner_, 4000));
  EXPECT_EQ(endedThere_, std::vector<std::string>{owner_});
  // Nothing new: nobody's connections end again.
  ASSERT_TRUE(there_->Load().ok());
  EXPECT_EQ(endedThere_.size(), 1u);
  ASSERT_TRUE(here_->EndSessionsBefore(other_, 6000).ok());
  ASSERT_TRUE(there_->Load().ok());
  EXPECT_EQ(endedThere_, (std::vector<std::string>{owner_, other_}));
}

}  // namespace
}  // namespace ludo::server
