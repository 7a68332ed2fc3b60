#pragma once
#include <string>

#include "economy/adNetwork.h"

namespace economy {

class AdsController;

/// The adapter of the game's main ad network inside the mediation front. It only logs: the ads
/// the player sees come from GoogleMobileAdsManager.
class AdMobAdNetwork : public adNetwork {
 public:
  explicit AdMobAdNetwork(AdsController& controller) : controller(controller) {}
  void init() override;
  void loadAd() override;
  void destroyAd() override {}
  /// The network reports an ad loaded.
  void OnAdLoaded();
  /// The network reports it has no ad: the front tries the next network.
  void OnAdFailedToLoad(const std::string& message);

 private:
  AdsController& controller;
};

}  // namespace economy
