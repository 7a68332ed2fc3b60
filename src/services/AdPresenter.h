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
  virtual void ShowBanner(AdPosition position, AdSize size) = 0;
  virtual void HideBanner() = 0;
};

}  // namespace services
