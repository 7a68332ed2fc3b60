#pragma once
#include <memory>
#include <string>

#include "services/AdPresenter.h"
#include "services/AdService.h"

namespace services {

/// The ad service of a desktop build: no ad network is asked. Its ads are drawn by the window's
/// presenter — a full-screen "Advertisement" panel with a close button, and a banner strip — and
/// every load succeeds at once, so the game's ad flow runs for real. Without a presenter (headless)
/// there is nowhere to show an ad and every load fails with "No fill". Ad unit ids must be in the
/// service's format: a 16-digit publisher number, "/", a 9-digit unit number.
class StandInAdService : public AdService {
 public:
  void Initialize(const std::string& appId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  /// In a window the video plays for kVideoSeconds on the presenter; headless it plays to its end at
  /// once (a scripted player watches it all). Either way a video watched to the end asks
  /// `rewardServer` for the confirmation.
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

  /// Whether `id` is a well-formed ad unit id.
  static bool IsValidAdUnitId(const std::string& id);
  /// The reason a load of `adUnitId` fails, or empty when it is served.
  std::string RefusalFor(const std::string& adUnitId) const;
  /// As above; `needsWindow` false for an ad that also plays headless.
  std::string RefusalFor(const std::string& adUnitId, bool needsWindow) const;

  /// How long the stand-in's rewarded video plays.
  static constexpr double kVideoSeconds = 5.0;

  /// The service's server side (the game server's stand-in ad network); without it a watched
  /// video fails with a message instead of paying.
  AdRewardServer* rewardServer = nullptr;
  /// The window's drawing of the ads; it must outlive the ads it shows, or unset itself first.
  AdPresenter* presenter = nullptr;
  bool initialized = false;
};

}  // namespace services
