// Rewarded videos on the server's own clock: the daily count starts again on the next UTC day, and
// a confirmation can be collected for an hour.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "server/backend/VideoRewards.h"
#include "server/core/Crypto.h"
#include "server/store/OpenStore.h"

namespace ludo::server {
namespace {

class VideoRewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCrypto());
    dir_ = std::filesystem::temp_directory_path() / ("ludo-video-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    std::string error;
    store_ = OpenStore("sqlite:" + (dir_ / "t.db").string(), error);
    ASSERT_TRUE(store_) << error;
    ServiceSettings settings;
    settings.videoRewardsPerDay = 1;
    context_ = std::make_unique<ServerContext>(*store_, signer_, settings);
    NewAccount n;
    n.customIdHash = RandomHex(8);
    player_ = store_->CreateAccount(n, 1)->id;
  }
  void TearDown() override {
    context_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  VideoRewards Rewards() {
    return VideoRewards(*context_, [this] { return nowMs_; });
  }
  /// The error code of watching a video and claiming it `delaySeconds` later (Ok when paid).
  protocol::ErrorCode WatchAndClaim(std::int64_t delaySeconds = 0) {
    auto watched = Rewards().CompleteRewardedVideo(player_);
    EXPECT_TRUE(watched.ok());
    std::string confirmation(watched->at("Confirmation").as_string());
    nowMs_ += delaySeconds * 1000;
    auto paid = Rewards().ClaimVideoReward(player_, "{\"Confirmation\":\"" + confirmation + "\"}");
    return paid ? protocol::ErrorCode::Ok : paid.error().code;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
  TokenSigner signer_{"unit-test-secret-0123456789abcdef"};
  std::unique_ptr<ServerContext> context_;
  std::string player_;
  // 2026-12-25 23:59:00 UTC.
  std::int64_t nowMs_ = 1798243140000;
};

TEST_F(VideoRewardsTest, TheDailyCountStartsAgainOnTheNextUtcDay) {
  EXPECT_EQ(WatchAndClaim(), protocol::ErrorCode::Ok);
  EXPECT_EQ(WatchAndClaim(30), protocol::ErrorCode::LimitExceeded);  // 23:59:30, same day
  EXPECT_EQ(WatchAndClaim(60), protocol::ErrorCode::Ok);             // 00:00:30 the next day
  EXPECT_EQ(store_->GetBalance(player_)->value_or(-1), 4);
}

TEST_F(VideoRewardsTest, AConfirmationIsCollectedWithinTheHour) {
  EXPECT_EQ(WatchAndClaim(VideoRewards::kConfirmationSeconds + 1), protocol::ErrorCode::TokenExpired);
  nowMs_ += 24 * 3600 * 1000;
  EXPECT_EQ(WatchAndClaim(VideoRewards::kConfirmationSeconds - 60), protocol::ErrorCode::Ok);
}

}  // namespace
}  // namespace ludo::server
