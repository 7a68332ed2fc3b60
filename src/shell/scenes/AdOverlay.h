#pragma once
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "services/AdPresenter.h"

namespace engine {
class Engine;
class GameObject;
class Image;
class Text;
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
  static constexpr const char* kVideoName = "RewardedVideoAd";
  static constexpr const char* kVideoCloseName = "RewardedVideoClose";
  /// The live overlay, or nullptr (headless clients have none).
  static AdOverlay* Current();
  /// Builds the overlay on a persistent object (once; later calls return the same one).
  static AdOverlay* Install(engine::Engine& engine);

  void OnDestroy() override;
  void ShowInterstitial(std::function<void()> closed) override;
  void HideInterstitial() override;
  /// The video window: a picture that changes every second, a progress bar, the seconds left
  /// and a close button; closed before the end it pays nothing and says so on the button.
  void ShowRewardedVideo(double seconds, std::function<void(bool completed)> closed) override;
  void HideRewardedVideo() override;
  /// The player's tap on the video's close button.
  void VideoCloseTapped();
  void ShowBanner(services::AdPosition position, services::AdSize size) override;
  void HideBanner() override;
  /// The player's tap on the close button.
  void CloseTapped();

  engine::GameObject* interstitialPanel = nullptr;
  engine::GameObject* bannerStrip = nullptr;
  engine::GameObject* videoPanel = nullptr;
  /// Called when the overlay goes away, so the service stops drawing on it.
  std::function<void()> onGone;

 private:
  void VideoTick();
  std::function<void()> closed;
  std::function<void(bool)> videoClosed;
  int videoSecondsLeft = 0;
  int videoLength = 0;
  engine::Text* videoCountdown = nullptr;
  engine::Text* videoCloseLabel = nullptr;
  engine::Image* videoPicture = nullptr;
  engine::GameObject* videoProgress = nullptr;
};

}  // namespace shell
