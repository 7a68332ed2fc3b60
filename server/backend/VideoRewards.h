#pragma once
// Rewarded videos, paid by the server. The stand-in ad network's server side confirms a video the
// account watched with a confirmation the server signs (as a real network confirms a reward to a
// game's server); the wallet pays the video's coins against it once, and no more than the daily
// number of videos per account. A confirmation that was not signed here, that belongs to another
// account, that expired or that was paid already is refused and changes nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "server/backend/WalletApi.h"

namespace ludo::server {

class VideoRewards {
 public:
  /// `nowMs`: the clock (milliseconds since 1970); the wall clock when empty.
  explicit VideoRewards(ServerContext& context, std::function<std::int64_t()> nowMs = {});
  /// The ad network: {} -> {"Confirmation"} for a video `self` watched to its end.
  WalletApi::Answer CompleteRewardedVideo(const std::string& self);
  /// The wallet: {"Confirmation"} -> {"Coins", "Reward", "VideosLeftToday"}.
  WalletApi::Answer ClaimVideoReward(const std::string& self, const std::string& body);

  /// How long a confirmation can be claimed.
  static constexpr std::int64_t kConfirmationSeconds = 3600;

 private:
  std::int64_t NowMs() const;
  ServerContext& context_;
  std::function<std::int64_t()> nowMs_;
};

}  // namespace ludo::server
