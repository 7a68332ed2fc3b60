#pragma once
#include <memory>
#include <string>
#include <vector>

#include "economy/AdLocation.h"
#include "economy/AdSettings.h"
#include "economy/DisplayType.h"
#include "economy/adNetwork.h"
#include "engine/Component.h"

namespace economy {

/// The mediation front over several ad networks: it decides, by a priority configuration, by
/// per-location switches and by the player's removed-ads preference, which network is asked for an
/// ad. Its adapters only log, so it shows nothing itself. One per app run, kept across scene loads
/// (a second one destroys itself) and registered as GameManager.adsController.
class AdsController : public engine::Component {
 public:
  static constexpr const char* kObjectName = "AdsController";
  /// The live controller, or nullptr.
  static AdsController* Instance();

  explicit AdsController(AdSettings settings = AdSettings::FromBuild()) : settings(std::move(settings)) {}
  /// Becomes the single instance (or destroys a duplicate), creates the adapters and parses the
  /// priority configuration built from the three orders.
  void Awake() override;
  /// Every adapter's destroyAd, then "InterstitialAdTest was destroyed!".
  void OnDestroy() override;

  /// Asks the network at the current priority for an ad at `location`, when that location is
  /// switched on and the player has not removed ads.
  void loadAd(AdLocation location);
  /// Reads "order;order;order" (one order a network, by fixed position) into the priorities.
  void parseStringAndSortNetworks(const std::string& config);
  /// An adapter had no ad: try the next network that has an adapter, cyclically, until every
  /// active network was tried once for this ad.
  void loadNextNetwork();
  /// Rewarded video is never offered: does nothing.
  void ShowVideoAd() {}

  /// Whether this object is the duplicate that destroys itself.
  bool duplicate() const { return isDuplicate; }

  DisplayType displayType = DisplayType::SEQUENCE;
  int AudienceNetworkOrder = 1;
  int AdmobOrder = 2;
  int ChartboostOrder = 3;
  AdSettings settings;
  bool ShowAdOnMenuScene = true;
  bool ShowAdOnGameOver = false;
  bool ShowAdOnPause = false;
  bool ShowAdOnLevelFinish = false;
  bool ShowAdOnFacebookFriends = false;
  bool ShowAdOnGameFinishWindow = false;
  bool ShowAdOnStoreWindow = true;
  bool ShowAdOnGamePropertiesWindow = false;
  bool loadAdInMenuAfterStart = true;
  int NetworksCount = 3;
  int counter = 0;
  /// The adapters by fixed position: 0 Audience Network (no adapter), 1 AdMob, 2 Chartboost.
  std::vector<std::unique_ptr<adNetwork>> networksInit;
  int displayCount = 1;
  int menuLoadCount = 0;

  /// How many networks take part (those whose order is 1 or more).
  int activeNetworks = 3;
  /// The adapters by priority (nullptr where a priority has no adapter).
  std::vector<adNetwork*> networks;
  int currentAdIndex = 0;
  int displayAttempts = 0;

 private:
  bool LocationSwitchedOn(AdLocation location);
  /// Asks the adapter at currentAdIndex; an empty priority counts as a network without an ad.
  void LoadCurrent();
  bool isDuplicate = false;
};

}  // namespace economy
