/*
 * Loads, shows and tears down a banner, an interstitial and a rewarded video through the ad
 * service. Awake claims the device's slot, Start sends the first requests when online, and from
 * then on the ads' own events drive the flow: a closed interstitial or video is parked and its
 * successor requested. The callbacks given to the ads go through Guard. Exceptions thrown while
 * initializing or requesting end in the log, so callers see no error and must rely on the ad
 * pointers and the loaded state.
 */
#include "economy/GoogleMobileAdsManager.h"

#include <exception>

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "state/GameManager.h"

namespace economy {

namespace {
/// The live manager of the device whose work runs now.
GoogleMobileAdsManager*& current() { return engine::DeviceContext::Current().Screen<GoogleMobileAdsManager>(); }
}  // namespace

GoogleMobileAdsManager* GoogleMobileAdsManager::Instance() { return current(); }

GoogleMobileAdsManager::GoogleMobileAdsManager(std::shared_ptr<services::AdService> service, AdSettings settings)
    : AD_IDType(settings.AD_IDType),
      appID(settings.appID),
      bannerID(settings.bannerID),
      interstitialID(settings.interstitialID),
      rewardBasedVideoID(settings.rewardBasedVideoID),
      androidGameID(settings.androidGameID),
      service(std::move(service)) {}

// The ad objects go before the service that made them.
GoogleMobileAdsManager::~GoogleMobileAdsManager() {
  // Members are destroyed in reverse order of declaration, and service is declared after the three
  // public ad pointers. Without these resets the manager would drop its hold on the service first.
  smallbannerView.reset();
  interstitial.reset();
  closedInterstitial.reset();
  rewardBasedVideo.reset();
  closedVideo.reset();
}

void GoogleMobileAdsManager::Awake() {
  // A second manager marks itself before asking for its destruction, so its Start requests no ads
  // and its OnDestroy leaves the first manager's registrations alone.
  if (current() && current() != this) {
    isDuplicate = true;
    engine().Destroy(gameObject());
    return;
  }
  current() = this;
  gameObject()->DontDestroyOnLoad();
  state::GameManager::Instance().ads = this;
}

void GoogleMobileAdsManager::Start() {
  if (isDuplicate) return;
  SmallBannerOnceLoaded = false;
  LargeBannerOnceLoaded = false;
  CheckInternetAndRequestForBannersIfNotRequestedBefore();
}

void GoogleMobileAdsManager::OnDestroy() {
  if (isDuplicate) return;
  DestroyAds();
  // Both registrations are cleared only while they still name this object, so a manager that has
  // taken over since is not erased.
  if (current() == this) current() = nullptr;
  auto& gm = state::GameManager::Instance();
  if (gm.ads == this) gm.ads = nullptr;
}

void GoogleMobileAdsManager::Swallow(const char* what, const std::exception& error) {
  // The service's failures are not the player's concern; the game goes on without the ad.
  engine::Log::Info(std::string("Ad service error while ") + what + ": " + error.what());
}

// May be called repeatedly. Offline it changes nothing, so a later call can still do everything.
// The first online call initializes the service and requests the full-screen ads; later calls only
// ask for the banner, until one has loaded.
void GoogleMobileAdsManager::CheckInternetAndRequestForBannersIfNotRequestedBefore() {
  if (!engine().platform().IsInternetReachable()) return;
  if (!IsAdsInitaize) {
    try {
      service->Initialize(appID);
    } catch (const std::exception& error) {
      Swallow("initializing", error);
    }
    RequestInterstitial();
    RequestRewardBasedVideo();
    IsAdsInitaize = true;
  }
  if (!SmallBannerOnceLoaded) RequestBanner();
}

void GoogleMobileAdsManager::RequestBanner() {
  // An existing view, loaded or still loading, blocks a second banner. Destroying the banner
  // empties the pointer and so allows a new request.
  if (smallbannerView) return;
  try {
    smallbannerView = service->CreateBanner(bannerID, services::AdSize::Banner(), bannerSmallPosition);
    // The handlers are attached before LoadAd, so an answer that comes at once is not missed.
    auto& events = smallbannerView->events;
    events.OnAdLoaded = Guard([this] { HandleOnSmallBannerLoaded(); });
    events.OnAdFailedToLoad = Guard([this](const std::string& message) { HandleOnAdFailedToLoad(message); });
    events.OnAdOpening = Guard([this] { HandleOnAdOpened(); });
    events.OnAdClosed = Guard([this] { HandleOnAdClosed(); });
    smallbannerView->LoadAd(CreateAdRequest());
  } catch (const std::exception& error) {
    Swallow("requesting the banner", error);
  }
}

// Only the first load hides the banner. Later load events find the flag set and leave a banner
// that a screen has shown in the meantime visible.
void GoogleMobileAdsManager::HandleOnSmallBannerLoaded() {
  // The service puts a loaded banner on the screen; it stays hidden until a screen asks for it.
  if (!SmallBannerOnceLoaded && smallbannerView) smallbannerView->Hide();
  SmallBannerOnceLoaded = true;
}

void GoogleMobileAdsManager::HandleOnAdFailedToLoad(const std::string&) {}

// A call before the first load is dropped, not remembered: the screen has to ask again once the
// banner has loaded.
void GoogleMobileAdsManager::ShowSmallAdmobBanner() {
  if (SmallBannerOnceLoaded && smallbannerView) smallbannerView->Show();
}

void GoogleMobileAdsManager::HideSmallAdmobBanner() {
  if (SmallBannerOnceLoaded && smallbannerView) smallbannerView->Hide();
}

void GoogleMobileAdsManager::DestroySmallBanner() {
  if (!SmallBannerOnceLoaded || !smallbannerView) return;
  smallbannerView->Hide();
  // Events are cleared before Destroy so that the teardown cannot call back into the manager.
  smallbannerView->events.Clear();
  smallbannerView->Destroy();
  smallbannerView.reset();
  SmallBannerOnceLoaded = false;
}

void GoogleMobileAdsManager::RequestInterstitial() {
  try {
    // The new ad is built and wired in a local first. If creation throws, the current interstitial
    // stays in place and usable.
    auto next = service->CreateInterstitial(interstitialID);
    auto& events = next->events;
    events.OnAdLoaded = Guard([this] { HandleOnInterstitialLoaded(); });
    events.OnAdFailedToLoad = Guard([this](const std::string& message) { HandleOnInterstitialFailedToLoad(message); });
    events.OnAdOpening = Guard([this] { HandleOnInterstitialOpened(); });
    events.OnAdClosed = Guard([this] { HandleOnInterstitialClosed(); });
    if (interstitial) interstitial->Destroy();
    interstitial = std::move(next);
    interstitial->LoadAd(CreateAdRequest());
  } catch (const std::exception& error) {
    Swallow("requesting the interstitial", error);
  }
}

void GoogleMobileAdsManager::HandleOnInterstitialFailedToLoad(const std::string&) {}

void GoogleMobileAdsManager::HandleOnInterstitialClosed() {
  // This runs inside the closed ad's own event: keep it alive until the next close.
  closedInterstitial = std::move(interstitial);
  // The move above left interstitial null, so this request finds no old ad to Destroy and does not
  // touch the one whose event is running.
  RequestInterstitial();
}

void GoogleMobileAdsManager::ShowInterstitial() {
  if (AdsDestroyed) return;
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

void GoogleMobileAdsManager::RequestRewardBasedVideo() {
  try {
    auto next = service->CreateRewardedAd(rewardBasedVideoID);
    if (!next) return;  // the service has no rewarded videos
    next->events.OnAdClosed = Guard([this] { HandleOnRewardBasedVideoClosed(); });
    // The handlers are moved out and reward is emptied before the call. A repeated event then
    // finds nothing to call, and a callback that starts another video does not have its new
    // handlers wiped afterwards.
    next->OnUserEarnedReward = Guard([this](const std::string& confirmation) {
      auto earned = std::move(reward.earned);
      reward = {};
      if (earned) earned(confirmation);
    });
    next->OnRewardFailed = Guard([this](const std::string& message) {
      auto failed = std::move(reward.failed);
      reward = {};
      engine::Log::Info("Rewarded video: " + message);
      if (failed) failed(message);
    });
    if (rewardBasedVideo) rewardBasedVideo->Destroy();
    rewardBasedVideo = std::move(next);
    rewardBasedVideo->LoadAd(CreateAdRequest());
  } catch (const std::exception& error) {
    Swallow("requesting the rewarded video", error);
  }
}

bool GoogleMobileAdsManager::RewardedVideoReady() const {
  return !AdsDestroyed && rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

bool GoogleMobileAdsManager::ShowAdmobRewardedVideo(RewardHandlers handlers) {
  if (!RewardedVideoReady()) return false;
  // Stored before Show because the ad's events read reward. This also replaces handlers left
  // behind by a video that was closed early.
  reward = std::move(handlers);
  rewardBasedVideo->Show();
  return true;
}

void GoogleMobileAdsManager::HandleOnRewardBasedVideoClosed() {
  // Inside the closed video's own event, as with the interstitial. The confirmation may still be
  // on its way: the closed video keeps its handlers until the next one closes.
  closedVideo = std::move(rewardBasedVideo);
  RequestRewardBasedVideo();
}

// Ends advertising for this manager: AdsDestroyed makes ShowInterstitial and RewardedVideoReady
// refuse from here on. The parked closed ads are not touched; they go with the destructor.
void GoogleMobileAdsManager::DestroyAds() {
  if (smallbannerView) {
    smallbannerView->events.Clear();
    smallbannerView->Destroy();
    smallbannerView.reset();
    SmallBannerOnceLoaded = false;
  }
  if (interstitial) {
    interstitial->events.Clear();
    interstitial->Destroy();
    interstitial.reset();
  }
  if (rewardBasedVideo) {
    rewardBasedVideo->events.Clear();
    rewardBasedVideo->Destroy();
    rewardBasedVideo.reset();
  }
  AdsDestroyed = true;
}

bool GoogleMobileAdsManager::CheckInternet(const std::string&) { return engine().platform().IsInternetReachable(); }

}  // namespace economy
