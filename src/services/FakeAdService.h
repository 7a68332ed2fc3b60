#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/AdService.h"

namespace services {

/// A test double of the ad service. It records every ad it made (the records outlive the ads) and
/// answers loads when the test says so: at once by default, or held until AnswerLoads() while
/// `holdLoads` is set; loads fail with `failLoadsWith` when that is not empty. A banner is visible
/// as soon as it loads, as the real service's are, and whenever it was told to Show.
class FakeAdService : public AdService {
 public:
  /// What happened to one ad object.
  struct Record {
    std::string adUnitId;
    AdPosition position = AdPosition::Bottom;
    int loadRequests = 0;
    bool loaded = false;
    bool visible = false;
    bool destroyed = false;
    int shows = 0;
    /// The object while it exists (nullptr once freed).
    BannerView* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    RewardedAd* rewarded = nullptr;
  };

  void Initialize(const std::string& appId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

  /// Answers every load held so far (with success, or `failLoadsWith`).
  void AnswerLoads();
  /// The player closes the interstitial on the screen (nothing happens when none is shown).
  void CloseInterstitial();
  /// The rewarded video on the screen ends: watched to the end it hands over `confirmation` (the
  /// ad service's server's), then it closes. Nothing happens when none is shown.
  void FinishVideo(bool watched, const std::string& confirmation = "confirmation");

  bool holdLoads = false;
  std::string failLoadsWith;
  /// When set, Initialize throws (a service that breaks while starting).
  bool throwOnInitialize = false;
  int initializeCalls = 0;
  std::vector<std::shared_ptr<Record>> banners;
  std::vector<std::shared_ptr<Record>> interstitials;
  std::vector<std::shared_ptr<Record>> rewardedAds;

  /// Called by the fakes: answers a load now or holds it.
  void Load(const std::shared_ptr<Record>& record, AdEvents& events);

 private:
  struct Held {
    std::weak_ptr<Record> record;
    AdEvents* events;
  };
  void Answer(Record& record, AdEvents& events);
  std::vector<Held> held;
};

}  // namespace services
