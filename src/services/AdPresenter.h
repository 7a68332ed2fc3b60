#pragma once
#include <functional>

#include "services/AdService.h"

namespace services {

/// The screen the stand-in ad service draws its ads on (the window sets one; headless there is none).
class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  /// Covers the screen with the interstitial; `closed` runs once, when the player closes it.
  virtual void ShowInterstitial(std::function<void()> closed) = 0;
  /// Takes the interstitial away without calling `closed` (the ad was destroyed).
  virtual void HideInterstitial() = 0;
  /// Plays a rewarded video of `seconds` over the screen; `closed(true)` runs once when the player
  /// closes it after it played to the end, `closed(false)` when the player closed it earlier.
  virtual void ShowRewardedVideo(double seconds, std::function<void(bool completed)> closed) = 0;
  /// Takes the video away without calling `closed` (the ad was destroyed).
  virtual void HideRewardedVideo() = 0;
  virtual void ShowBanner(AdPosition position, AdSize size) = 0;
  virtual void HideBanner() = 0;
};

}  // namespace services
