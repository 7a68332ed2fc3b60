#pragma once
#include <functional>
#include <memory>
#include <string>

namespace services {

/// Where a banner sits on the screen.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

/// A banner's size in the ad service's density-independent points.
struct AdSize {
  int width = 320;
  int height = 50;
  /// The standard banner: 320 x 50.
  static AdSize Banner() { return {320, 50}; }
};

/// What an ad is asked for with; the game sends an empty one (no targeting).
struct AdRequest {};

/// The events of one ad object. The game attaches handlers by setting them and detaches them by
/// clearing them; every event arrives on the main thread.
struct AdEvents {
  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  void Clear() { *this = AdEvents{}; }
};

/// A banner of the ad service: loads, then can be shown and hidden until destroyed.
class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  /// Removes the banner from the screen for good; the object does nothing afterwards.
  virtual void Destroy() = 0;
  AdEvents events;
};

/// A full-screen ad of the ad service: loads once, is shown once, and is closed by the player.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  /// Puts the loaded ad on the screen (OnAdOpening); OnAdClosed follows when the player closes it.
  virtual void Show() = 0;
  /// Takes the ad off the screen if it is there and frees it; the object does nothing afterwards.
  virtual void Destroy() = 0;
  AdEvents events;
};

/// A rewarded video: loads, is shown once, and pays only when watched to the end. The ad service's
/// server then confirms the reward to the game's server with a confirmation it signed, handed over
/// by OnUserEarnedReward before OnAdClosed; the game's server pays against it. A video closed early,
/// or one whose confirmation could not be had (OnRewardFailed), earns nothing.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
  AdEvents events;
  std::function<void(const std::string& confirmation)> OnUserEarnedReward;
  std::function<void(const std::string& message)> OnRewardFailed;
};

/// The ad service's server side for rewarded videos: asked when a video was watched to the end,
/// it answers with the reward confirmation (signed by the server) or says why there is none.
class AdRewardServer {
 public:
  virtual ~AdRewardServer() = default;
  virtual void ConfirmReward(std::function<void(const std::string& confirmation)> ok,
                             std::function<void(const std::string& message)> fail) = 0;
};

/// The ad service as the game sees it. Calls may throw on a service error; the game swallows them.
class AdService {
 public:
  virtual ~AdService() = default;
  /// Starts the service for the app with `appId`; the completion is not reported.
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  /// A rewarded video of that ad unit; a service without them answers nullptr.
  virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) {
    (void)adUnitId;
    return nullptr;
  }
};

}  // namespace services
