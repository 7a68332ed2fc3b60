#pragma once
// The rewarded video's two operations of the account backend (POST /Client/<operation>, session
// ticket required). The stand-in ad network's server side confirms a watched video with a
// confirmation signed by the server, as real ad networks confirm rewards to a game's server; the
// wallet pays the video's coins once per confirmation, up to the account's daily number.
#include <boost/json/object.hpp>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/FrameReader.h"
#include "protocol/Limits.h"
#include "protocol/MessageSchema.h"

namespace ludo::protocol::video {

/// The ad network: {} -> {"Confirmation"} for the video the account just watched.
inline constexpr std::string_view kCompleteRewardedVideo = "CompleteRewardedVideo";
/// The wallet: {"Confirmation"} -> {"Coins", "Reward", "VideosLeftToday"}.
inline constexpr std::string_view kClaimVideoReward = "ClaimVideoReward";

/// The coins of one video (the game's "rewardForVideoAd").
inline constexpr std::int64_t kRewardForVideoAd = 2;
/// The server-owned profile entry that counts the videos paid on one day: "<day>:<count>", the
/// day counted in whole UTC days since 1970.
inline constexpr std::string_view kVideoRewardsTodayKey = "VideoRewardsToday";

struct Confirmation {
  std::string confirmation;
};
LUDO_FIELDS(Confirmation, Field("Confirmation", &Self::confirmation, MaxLen{kMaxTokenLength}))
struct ClaimResult {
  std::int64_t coins = 0;
  std::int64_t reward = 0;
  std::int64_t videosLeftToday = 0;
};
LUDO_FIELDS(ClaimResult, Field("Coins", &Self::coins, Range{0, INT64_MAX}),
            Field("Reward", &Self::reward, Range{0, INT64_MAX}),
            Field("VideosLeftToday", &Self::videosLeftToday, Range{0, INT64_MAX}))

using protocol::Read;
using protocol::Write;

}  // namespace ludo::protocol::video
