#pragma once
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "services/AdPresenter.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

/// The window's drawing of the stand-in ads, above every scene: the full-screen interstitial
/// ("Advertisement" with a close button) and the banner strip at its position. Lives for the run.
class AdOverlay : public engine::Component, public services::AdPresenter {
 public:
  static constexpr const char* kObjectName = "AdOverlay";
  static constexpr const char* kInterstitialName = "InterstitialAd";
  static constexpr const char* kCloseName = "InterstitialClose";
  static constexpr const char* kBannerName = "BannerAd";
  /// The live overlay, or nullptr (headless clients have none).
  static AdOverlay* Current();
  /// Builds the overlay on a persistent object (once; later calls return the same one).
  static AdOverlay* Install(engine::Engine& engine);

  void OnDestroy() override;
  void ShowInterstitial(std::function<void()> closed) override;
  void HideInterstitial() override;
  void ShowBanner(services::AdPosition position, services::AdSize size) override;
  void HideBanner() override;
  /// The player's tap on the close button.
  void CloseTapped();

  engine::GameObject* interstitialPanel = nullptr;
  engine::GameObject* bannerStrip = nullptr;
  /// Called when the overlay goes away, so the service stops drawing on it.
  std::function<void()> onGone;

 private:
  std::function<void()> closed;
};

}  // namespace shell
