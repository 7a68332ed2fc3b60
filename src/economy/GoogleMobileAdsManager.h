#pragma once
#include <functional>
#include <memory>
#include <string>

#include "economy/AdSettings.h"
#include "engine/Component.h"
#include "services/AdService.h"
#include "services/InterstitialAds.h"

namespace economy {

/// The ads the player sees: a small banner, loaded at start-up and kept hidden until a screen asks
/// for it, and a full-screen interstitial that the table shows when the results window opens and
/// that is loaded anew each time it is closed. One per app run, kept across scene loads (a second
/// one destroys itself); it is the table's interstitial (GameManager.ads) while it lives.
class GoogleMobileAdsManager : public engine::Component, public services::InterstitialAds {
 public:
  static constexpr const char* kObjectName = "GoogleMobileAdsManager";
  /// The device's single instance, or nullptr.
  static GoogleMobileAdsManager* Instance();

  explicit GoogleMobileAdsManager(std::shared_ptr<services::AdService> service,
                                  AdSettings settings = AdSettings::FromBuild());
  ~GoogleMobileAdsManager() override;
  /// Becomes the single instance, or destroys itself when there is one.
  void Awake() override;
  /// Clears the once-loaded flags and requests the ads when the device is online.
  void Start() override;
  void OnDestroy() override;

  void CheckInternetAndRequestForBannersIfNotRequestedBefore();
  void RequestInterstitial();
  void RequestBanner();
  services::AdRequest CreateAdRequest() const { return {}; }
  void ShowSmallAdmobBanner();
  void HideSmallAdmobBanner();
  void DestroySmallBanner();
  /// Shows the interstitial when one has loaded (and ads were not destroyed); otherwise nothing.
  void ShowInterstitial() override;
  /// What the player earns for a video watched to the end: the ad service's confirmation (for the
  /// server to pay against), or why there is none. Wrap both in the asker's Guard.
  struct RewardHandlers {
    std::function<void(const std::string& confirmation)> earned;
    std::function<void(const std::string& message)> failed;
  };
  /// Plays the rewarded video when one has loaded; false (and nothing happens) otherwise. A video
  /// closed early calls neither handler.
  bool ShowAdmobRewardedVideo(RewardHandlers handlers);
  /// Loads the next rewarded video (at start-up and after each one closed).
  void RequestRewardBasedVideo();
  bool RewardedVideoReady() const;
  void DestroyAds();
  /// Whether the device can reach `uri`'s network. The platform's reachability answers; the
  /// address is not fetched (the answer was never used beyond that).
  bool CheckInternet(const std::string& uri);

  // Ad events.
  void HandleOnSmallBannerLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened() {}
  void HandleOnAdClosed() {}
  void HandleOnInterstitialLoaded() {}
  void HandleOnInterstitialFailedToLoad(const std::string& message);
  void HandleOnInterstitialOpened() {}
  void HandleOnInterstitialClosed();
  void HandleOnRewardBasedVideoClosed();

  bool duplicate() const { return isDuplicate; }

  std::string AD_IDType;
  std::string appID;
  std::string bannerID;
  std::string interstitialID;
  std::string rewardBasedVideoID;
  services::AdPosition bannerSmallPosition = services::AdPosition::Bottom;
  services::AdPosition bannerLargePosition = services::AdPosition::TopLeft;
  bool showBannerOnStart = false;
  std::string androidGameID;
  std::unique_ptr<services::BannerView> smallbannerView;
  std::unique_ptr<services::BannerView> largebannerView;
  std::unique_ptr<services::InterstitialAd> interstitial;
  std::unique_ptr<services::RewardedAd> rewardBasedVideo;
  bool SmallBannerOnceLoaded = false;
  bool LargeBannerOnceLoaded = false;
  bool IsAdsInitaize = false;
  bool AdsDestroyed = false;

 private:
  void Swallow(const char* what, const std::exception& error);
  std::shared_ptr<services::AdService> service;
  /// The interstitial that just closed: kept until the next close, as its own close event is
  /// still running when the new one is requested.
  std::unique_ptr<services::InterstitialAd> closedInterstitial;
  std::unique_ptr<services::RewardedAd> closedVideo;
  RewardHandlers reward;
  bool isDuplicate = false;
};

}  // namespace economy
