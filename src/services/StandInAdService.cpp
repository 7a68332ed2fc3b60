#include "services/StandInAdService.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/Lifetime.h"

namespace services {

namespace {

// The length test comes first because the iterators would otherwise run past the end. Characters
// reach isdigit as unsigned char, since a negative value is undefined there.
bool Digits(const std::string& s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + count),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

void Raise(const std::function<void()>& handler) {
  if (handler) handler();
}

class StandInBanner : public BannerView {
 public:
  StandInBanner(const StandInAdService& service, std::string id, AdSize size, AdPosition position)
      : service(service), id(std::move(id)), size(size), position(position) {}
  // Virtual calls in a destructor resolve to this class's own version, so a banner still on screen
  // is taken down; after an explicit Destroy the flag turns this into a no-op.
  ~StandInBanner() override { Destroy(); }

  void LoadAd(const AdRequest&) override {
    if (destroyed) return;
    std::string refusal = service.RefusalFor(id);
    if (!refusal.empty()) {
      if (events.OnAdFailedToLoad) events.OnAdFailedToLoad(refusal);
      return;
    }
    loaded = true;
    // A freshly loaded banner appears at once, as the real service's do; the game hides it.
    Show();
    Raise(events.OnAdLoaded);
  }
  void Show() override {
    // A Show before a successful load is dropped, not remembered for later.
    if (destroyed || !loaded || !service.presenter) return;
    service.presenter->ShowBanner(position, size);
    shown = true;
  }
  // Keeps loaded set, so a later Show brings the banner back without another LoadAd.
  void Hide() override {
    if (!shown || !service.presenter) return;
    service.presenter->HideBanner();
    shown = false;
  }
  void Destroy() override {
    if (destroyed) return;
    Hide();
    destroyed = true;
  }

 private:
  const StandInAdService& service;
  std::string id;
  AdSize size;
  AdPosition position;
  bool loaded = false;
  bool shown = false;
  bool destroyed = false;
};

class StandInInterstitial : public InterstitialAd {
 public:
  StandInInterstitial(const StandInAdService& service, std::string id) : service(service), id(std::move(id)) {}
  ~StandInInterstitial() override { Destroy(); }

  void LoadAd(const AdRequest&) override {
    if (destroyed) return;
    std::string refusal = service.RefusalFor(id);
    if (!refusal.empty()) {
      if (events.OnAdFailedToLoad) events.OnAdFailedToLoad(refusal);
      return;
    }
    loaded = true;
    Raise(events.OnAdLoaded);
  }
  bool IsLoaded() const override { return loaded && !destroyed; }
  void Show() override {
    // Returns before loaded is cleared, so a call without a presenter does not use up the ad.
    if (!IsLoaded() || showing || !service.presenter) return;
    loaded = false;  // an interstitial is shown once
    showing = true;
    Raise(events.OnAdOpening);
    service.presenter->ShowInterstitial([this] {
      // Cleared before OnAdClosed, so a handler that loads and shows the ad again is not turned
      // away by the showing test.
      showing = false;
      Raise(events.OnAdClosed);
    });
  }
  void Destroy() override {
    if (destroyed) return;
    destroyed = true;
    if (showing && service.presenter) service.presenter->HideInterstitial();
    showing = false;
  }

 private:
  const StandInAdService& service;
  std::string id;
  bool loaded = false;
  bool showing = false;
  bool destroyed = false;
};

class StandInRewardedAd : public RewardedAd {
 public:
  StandInRewardedAd(const StandInAdService& service, std::string id) : service(service), id(std::move(id)) {}
  ~StandInRewardedAd() override { Destroy(); }

  void LoadAd(const AdRequest&) override {
    if (destroyed) return;
    // A rewarded video needs no window: headless it plays to its end at once.
    std::string refusal = service.RefusalFor(id, false);
    if (!refusal.empty()) {
      if (events.OnAdFailedToLoad) events.OnAdFailedToLoad(refusal);
      return;
    }
    loaded = true;
    Raise(events.OnAdLoaded);
  }
  bool IsLoaded() const override { return loaded && !destroyed; }
  void Show() override {
    if (!IsLoaded() || showing) return;
    loaded = false;  // a video is shown once
    showing = true;
    Raise(events.OnAdOpening);
    if (service.presenter)
      service.presenter->ShowRewardedVideo(StandInAdService::kVideoSeconds,
                                           [this](bool completed) { Ended(completed); });
    else
      Ended(true);
  }
  void Destroy() override {
    if (destroyed) return;
    destroyed = true;
    if (showing && service.presenter) service.presenter->HideRewardedVideo();
    showing = false;
    lifetime.End();
  }

 private:
  void Ended(bool completed) {
    showing = false;
    if (completed) {
      if (!service.rewardServer) {
        if (OnRewardFailed) OnRewardFailed("The ad service's server is not reachable: no reward this time.");
      } else {
        // The answer may come after this ad was freed: it checks first.
        service.rewardServer->ConfirmReward(lifetime.Guard([this](const std::string& confirmation) {
          if (OnUserEarnedReward) OnUserEarnedReward(confirmation);
        }),
                                            lifetime.Guard([this](const std::string& message) {
                                              if (OnRewardFailed) OnRewardFailed(message);
                                            }));
      }
    }
    Raise(events.OnAdClosed);
  }

  const StandInAdService& service;
  std::string id;
  engine::Lifetime lifetime;  // the server's answer may come after this ad was freed
  bool loaded = false;
  bool showing = false;
  bool destroyed = false;
};

}  // namespace

void StandInAdService::Initialize(const std::string& appId) {
  // Throwing here leaves initialized unset, so loads continue to be refused.
  if (appId.empty()) throw std::invalid_argument("the ad service needs an application id; set LUDO_AD_APP_ID");
  initialized = true;
}

bool StandInAdService::IsValidAdUnitId(const std::string& id) {
  // The size test guards the index: 16 digits at 0 to 15, the slash at 16 and 9 digits at 17 to 25
  // make 26 characters.
  return id.size() == 26 && Digits(id, 0, 16) && id[16] == '/' && Digits(id, 17, 9);
}

// Banners and interstitials use this form, which demands a presenter; rewarded ads pass false
// instead.
std::string StandInAdService::RefusalFor(const std::string& adUnitId) const { return RefusalFor(adUnitId, true); }

// An empty result means the load may go ahead. The first failing test decides the message: a
// malformed id without a presenter is reported as an invalid id, not as "No fill".
std::string StandInAdService::RefusalFor(const std::string& adUnitId, bool needsWindow) const {
  if (!initialized) return "Internal error: the ad service was not initialized";
  if (!IsValidAdUnitId(adUnitId))
    return "Invalid ad unit id \"" + adUnitId + "\": expected 16 digits, \"/\" and 9 digits";
  if (needsWindow && !presenter) return "No fill: this build shows ads only in a window";
  return {};
}

// The id is not checked on creation; a malformed one surfaces at LoadAd through OnAdFailedToLoad.
std::unique_ptr<BannerView> StandInAdService::CreateBanner(const std::string& adUnitId, AdSize size,
                                                           AdPosition position) {
  return std::make_unique<StandInBanner>(*this, adUnitId, size, position);
}

std::unique_ptr<InterstitialAd> StandInAdService::CreateInterstitial(const std::string& adUnitId) {
  return std::make_unique<StandInInterstitial>(*this, adUnitId);
}

}  // namespace services

namespace services {
std::unique_ptr<RewardedAd> StandInAdService::CreateRewardedAd(const std::string& adUnitId) {
  return std::make_unique<StandInRewardedAd>(*this, adUnitId);
}
}  // namespace services
