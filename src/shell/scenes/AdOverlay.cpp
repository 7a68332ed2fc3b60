/*
 * Draws the interstitial, the rewarded video and the banner as three panels under one persistent
 * object, built hidden by Install and then only shown or hidden. Showing a full-screen ad stores
 * its callback; the player's close tap hides the panel and runs that callback once, while the Hide
 * methods drop it without calling it. The video advances through VideoTick, which reschedules
 * itself every second until no seconds are left.
 */
#include "shell/scenes/AdOverlay.h"

#include "engine/DeviceContext.h"
#include "shell/scenes/ScreenKit.h"

namespace shell {

using namespace ui;

namespace {

/// The live AdOverlay of the device whose work runs now.
AdOverlay*& current() { return engine::DeviceContext::Current().Screen<AdOverlay>(); }

constexpr Color kBannerTint{52, 104, 190, 255};

// The banner's points are drawn at twice their size on the 720 x 1280 canvas.
constexpr float kPointScale = 2.0f;

// Gives the centre point that puts the strip flush against the canvas edges; y grows downwards. A
// strip drawn 640 x 100 gets {360, 1230} at the bottom and {320, 50} at the top left.
Vec2 BannerCentre(services::AdPosition position, Vec2 size) {
  const float left = size.x / 2, right = 720 - size.x / 2, top = size.y / 2, bottom = 1280 - size.y / 2;
  switch (position) {
    case services::AdPosition::Top:
      return {360, top};
    case services::AdPosition::Bottom:
      return {360, bottom};
    case services::AdPosition::TopLeft:
      return {left, top};
    case services::AdPosition::TopRight:
      return {right, top};
    case services::AdPosition::BottomLeft:
      return {left, bottom};
    case services::AdPosition::BottomRight:
      return {right, bottom};
    case services::AdPosition::Center:
      return {360, 640};
  }
  // A position the switch does not list falls back to the bottom.
  return {360, bottom};
}

}  // namespace

AdOverlay* AdOverlay::Current() { return current(); }

AdOverlay* AdOverlay::Install(engine::Engine& e) {
  // A reference to the slot in the given engine's own context, so the assignment below is what
  // makes the overlay findable through Current().
  AdOverlay*& installed = e.context().Screen<AdOverlay>();
  if (installed) return installed;
  GameObject* root = e.CreateObject(kObjectName);
  root->DontDestroyOnLoad();
  auto* overlay = root->AddComponent<AdOverlay>();
  installed = overlay;

  // Nearly opaque, as a full-screen ad is; the screen underneath shows faintly at the edges.
  GameObject* ad = Panel(e, kInterstitialName, {360, 640}, {720, 1280}, root, {0, 0, 0, 225}, "dim");
  ad->GetComponent<engine::Image>()->raycastTarget = true;  // the screen underneath takes no taps
  Label(e, "InterstitialTag", "Ad", {-300, -590}, {80, 44}, 26, ad, kMuted, true);
  GameObject* card = Panel(e, "InterstitialCard", {0, 20}, {620, 820}, ad, kPanel, "window");
  Label(e, "InterstitialTitle", "Advertisement", {0, -368}, {580, 70}, 40, card, kInk, true);
  Panel(e, "InterstitialArt", {0, -120}, {300, 300}, card, {255, 255, 255, 255}, "dice_face:6");
  Label(e, "InterstitialText", "Ludo Vorlo", {0, 110}, {560, 70}, 48, card, kInk, true);
  Label(e, "InterstitialNote", "Race your four pawns home with friends.", {0, 180}, {560, 50}, 26, card, kMuted);
  Label(e, "InterstitialStandIn", "Test ad from the stand-in ad service.", {0, 360}, {560, 40}, 22, card, kMuted);
  // The button sits under the overlay's own root object, which is why it can hold a plain pointer
  // to the overlay.
  MakeButton(e, kCloseName, "Close", {250, -560}, {180, 80}, ad, kNeutral, [overlay] { overlay->CloseTapped(); });
  overlay->interstitialPanel = ad;
  ad->SetActive(false);

  // The rewarded video: as full-screen as the interstitial, with the video playing on a card.
  GameObject* video = Panel(e, kVideoName, {360, 640}, {720, 1280}, root, {0, 0, 0, 235}, "dim");
  video->GetComponent<engine::Image>()->raycastTarget = true;
  Label(e, "RewardedVideoTag", "Ad", {-300, -590}, {80, 44}, 26, video, kMuted, true);
  GameObject* screen = Panel(e, "RewardedVideoCard", {0, 0}, {640, 900}, video, kPanel, "window");
  Label(e, "RewardedVideoTitle", "Rewarded video", {0, -390}, {600, 64}, 38, screen, kInk, true);
  GameObject* art =
      Panel(e, "RewardedVideoPicture", {0, -130}, {320, 320}, screen, {255, 255, 255, 255}, "dice_face:1");
  overlay->videoPicture = art->GetComponent<engine::Image>();
  Label(e, "RewardedVideoText", "Ludo Vorlo: roll a six and race home", {0, 90}, {600, 56}, 30, screen, kInk, true);
  Panel(e, "RewardedVideoTrack", {0, 190}, {540, 26}, screen, {24, 30, 50, 255}, "panel");
  // Starts with no width at x -270, the left end of the 540 wide track, and is widened by
  // VideoTick.
  overlay->videoProgress = Panel(e, "RewardedVideoProgress", {-270, 190}, {0, 26}, screen, kPrimary, "panel");
  overlay->videoCountdown = Label(e, "RewardedVideoCountdown", "", {0, 260}, {600, 50}, 28, screen, kMuted);
  Label(e, "RewardedVideoStandIn", "Test video from the stand-in ad service.", {0, 400}, {600, 40}, 22, screen, kMuted);
  // The button's text is kept because VideoTick switches it between Skip and Close.
  overlay->videoCloseLabel = MakeButton(e, kVideoCloseName, "Close", {220, -560}, {240, 80}, video, kNeutral,
                                        [overlay] { overlay->VideoCloseTapped(); })
                                 ->gameObject()
                                 ->GetComponentInChildren<engine::Text>();
  overlay->videoPanel = video;
  video->SetActive(false);

  GameObject* banner = Panel(e, kBannerName, {360, 1230}, {640, 100}, root, kBannerTint, "panel");
  Label(e, "BannerAdText", "Advertisement - Ludo Vorlo", {0, 0}, {600, 60}, 26, banner, kInk, true);
  overlay->bannerStrip = banner;
  banner->SetActive(false);
  return overlay;
}

void AdOverlay::OnDestroy() {
  // Clears the slot only if it still points here, so a newer overlay would stay registered.
  if (current() == this) current() = nullptr;
  if (onGone) onGone();
}

void AdOverlay::ShowInterstitial(std::function<void()> whenClosed) {
  closed = std::move(whenClosed);
  interstitialPanel->SetActive(true);
}

// Withdraws the ad without telling the caller: the stored callback is dropped and never runs.
void AdOverlay::HideInterstitial() {
  closed = nullptr;
  interstitialPanel->SetActive(false);
}

void AdOverlay::CloseTapped() {
  // A tap that arrives when the panel is already hidden must not run a callback.
  if (!interstitialPanel->activeSelf()) return;
  interstitialPanel->SetActive(false);
  // The callback may show the next ad at once; take it out first.
  auto whenClosed = std::move(closed);
  closed = nullptr;
  if (whenClosed) whenClosed();
}

void AdOverlay::ShowRewardedVideo(double seconds, std::function<void(bool)> whenClosed) {
  videoClosed = std::move(whenClosed);
  // Rounds to whole seconds: 4.6 becomes 5, and 0.4 becomes 0, which shows the reward as earned at
  // once.
  videoLength = static_cast<int>(seconds + 0.5);
  videoSecondsLeft = videoLength;
  // A tick still waiting from an earlier video would otherwise run beside the new one and count
  // down twice as fast.
  CancelInvoke("VideoTick");
  videoPanel->SetActive(true);
  videoPanel->SetAsLastSibling();
  VideoTick();
}

// Draws the current second, then counts it off. A 2 second video shows "2 s" at once and "1 s" a
// second later, and the third tick, after two seconds, reports the reward as earned.
void AdOverlay::VideoTick() {
  const int played = videoLength - videoSecondsLeft;
  // Cycles through the six faces: 0 seconds played shows face 1, 5 shows face 6 and 6 starts again
  // at face 1.
  if (videoPicture) videoPicture->sprite = "dice_face:" + std::to_string(played % 6 + 1);
  if (videoProgress) {
    // After 2 of 5 seconds the bar is 540 * 2 / 5 = 216 wide. A video of zero length gets the full
    // bar instead of a division by zero.
    const float width =
        videoLength > 0 ? 540.0f * static_cast<float>(played) / static_cast<float>(videoLength) : 540.0f;
    videoProgress->transform.size = {width, 26};
    // The position is the bar's centre, so it moves by half the width to keep the left end at
    // -270; a width of 216 puts it at -162.
    videoProgress->transform.position = {-270 + width / 2, 190};
  }
  if (videoSecondsLeft > 0) {
    if (videoCountdown)
      videoCountdown->text = "Reward in " + std::to_string(videoSecondsLeft) + " s (skipping earns nothing)";
    if (videoCloseLabel) videoCloseLabel->text = "Skip";
    --videoSecondsLeft;
    Invoke("VideoTick", 1.0, [this] { VideoTick(); });
  } else {
    if (videoCountdown) videoCountdown->text = "Reward earned: close the video to collect it.";
    if (videoCloseLabel) videoCloseLabel->text = "Close";
  }
}

void AdOverlay::HideRewardedVideo() {
  CancelInvoke("VideoTick");
  videoClosed = nullptr;
  videoPanel->SetActive(false);
}

void AdOverlay::VideoCloseTapped() {
  if (!videoPanel->activeSelf()) return;
  // The counter already reads 0 during the last second, while the final tick is still waiting, so
  // the counter alone would pay one second early. This has to be read before CancelInvoke removes
  // that tick.
  const bool completed = videoSecondsLeft <= 0 && !IsInvoking("VideoTick");
  CancelInvoke("VideoTick");
  videoPanel->SetActive(false);
  // Moved out before the call, so a callback that starts another video does not have its new
  // callback overwritten.
  auto whenClosed = std::move(videoClosed);
  videoClosed = nullptr;
  if (whenClosed) whenClosed(completed);
}

void AdOverlay::ShowBanner(services::AdPosition position, services::AdSize size) {
  // An ad of 320 x 50 points is drawn 640 x 100.
  Vec2 drawn{static_cast<float>(size.width) * kPointScale, static_cast<float>(size.height) * kPointScale};
  bannerStrip->transform.size = drawn;
  bannerStrip->transform.position = BannerCentre(position, drawn);
  bannerStrip->SetActive(true);
}

void AdOverlay::HideBanner() { bannerStrip->SetActive(false); }

}  // namespace shell
