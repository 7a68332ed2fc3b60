#pragma once

namespace services {

/// The full-screen ad shown between a match and its results. The offline stand-in counts the calls.
class InterstitialAds {
 public:
  virtual ~InterstitialAds() = default;
  virtual void ShowInterstitial() { ++shown; }
  int shown = 0;
};

}  // namespace services
