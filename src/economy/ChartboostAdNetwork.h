#pragma once
#include <string>

#include "economy/adNetwork.h"

namespace economy {

class AdsController;

/// The adapter of the third ad network inside the mediation front. It only logs.
class ChartboostAdNetwork : public adNetwork {
 public:
  explicit ChartboostAdNetwork(AdsController& controller) : controller(controller) {}
  void init() override;
  void loadAd() override;
  void destroyAd() override {}
  /// The network reports whether it started.
  void didInitialize(bool status);
  /// The network reports it has no interstitial: the front tries the next network.
  void didFailToLoadInterstitial(const std::string& error);

 private:
  AdsController& controller;
};

}  // namespace economy
