#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "services/UserData.h"

namespace engine {
class Text;
}
namespace services {
class VideoRewardBackend;
}

namespace economy {

/// A "Watch a video" button's behaviour: plays the rewarded video of GoogleMobileAdsManager and,
/// when it was watched to the end, hands the ad service's confirmation to the server, which pays
/// `rewardForVideoAd` coins. What happened is written to `notice`.
class VideoRewardController : public engine::Component {
 public:
  static constexpr const char* kNoVideo = "No video is ready yet. Try again in a moment.";
  static constexpr const char* kWatching = "Enjoy the video: the coins come when it ends.";
  static constexpr const char* kNoServer =
      "Coins for videos need a connection to the game server. Sign in and try again.";
  /// "+2 coins for the video."
  static std::string PaidText();

  /// The button: starts the video, or says why there is none.
  void Watch();
  /// The video was watched to the end: the server pays against `confirmation`.
  void Claim(const std::string& confirmation);

  engine::Text* notice = nullptr;
  /// The server's payment; when null, the signed-in session's (accounts::PlayFabManager).
  services::VideoRewardBackend* backend = nullptr;
  /// Takes the server's answer into the profile cache (the coin counters follow it).
  std::function<void(const services::UserData& values)> takeServerValues;

 private:
  void Say(const std::string& text);
  services::VideoRewardBackend* Backend() const;
};

}  // namespace economy
