#pragma once
#include <functional>
#include <string>

#include "services/UserData.h"

namespace services {

/// The server's payment of a rewarded video: it checks the ad service's signed confirmation and
/// pays the video's coins once per confirmation, up to the account's daily number of videos.
/// Answers arrive on the main thread.
class VideoRewardBackend {
 public:
  /// The entries the server keeps, as the profile holds them ("Coins" with the new balance).
  using Paid = std::function<void(const UserData& values)>;
  using Refused = std::function<void(const std::string& errorMessage)>;
  virtual ~VideoRewardBackend() = default;
  virtual void ClaimVideoReward(const std::string& confirmation, Paid ok, Refused fail) = 0;
};

}  // namespace services
