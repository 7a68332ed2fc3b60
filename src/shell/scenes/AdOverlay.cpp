#include "shell/scenes/AdOverlay.h"

#include "shell/scenes/ScreenKit.h"

namespace shell {

using namespace ui;

namespace {

AdOverlay* current = nullptr;

constexpr Color kBannerTint{52, 104, 190, 255};

// The banner's points are drawn at twice their size on the 720 x 1280 canvas.
constexpr float kPointScale = 2.0f;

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
  return {360, bottom};
}

}  // namespace

AdOverlay* AdOverlay::Current() { return current; }

AdOverlay* AdOverlay::Install(engine::Engine& e) {
  if (current) return current;
  GameObject* root = e.CreateObject(kObjectName);
  root->DontDestroyOnLoad();
  auto* overlay = root->AddComponent<AdOverlay>();
  current = overlay;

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
  MakeButton(e, kCloseName, "Close", {250, -560}, {180, 80}, ad, kNeutral, [overlay] { overlay->CloseTapped(); });
  overlay->interstitialPanel = ad;
  ad->SetActive(false);

  GameObject* banner = Panel(e, kBannerName, {360, 1230}, {640, 100}, root, kBannerTint, "panel");
  Label(e, "BannerAdText", "Advertisement - Ludo Vorlo", {0, 0}, {600, 60}, 26, banner, kInk, true);
  overlay->bannerStrip = banner;
  banner->SetActive(false);
  return overlay;
}

void AdOverlay::OnDestroy() {
  if (current == this) current = nullptr;
  if (onGone) onGone();
}

void AdOverlay::ShowInterstitial(std::function<void()> whenClosed) {
  closed = std::move(whenClosed);
  interstitialPanel->SetActive(true);
}

void AdOverlay::HideInterstitial() {
  closed = nullptr;
  interstitialPanel->SetActive(false);
}

void AdOverlay::CloseTapped() {
  if (!interstitialPanel->activeSelf()) return;
  interstitialPanel->SetActive(false);
  // The callback may show the next ad at once; take it out first.
  auto whenClosed = std::move(closed);
  closed = nullptr;
  if (whenClosed) whenClosed();
}

void AdOverlay::ShowBanner(services::AdPosition position, services::AdSize size) {
  Vec2 drawn{static_cast<float>(size.width) * kPointScale, static_cast<float>(size.height) * kPointScale};
  bannerStrip->transform.size = drawn;
  bannerStrip->transform.position = BannerCentre(position, drawn);
  bannerStrip->SetActive(true);
}

void AdOverlay::HideBanner() { bannerStrip->SetActive(false); }

}  // namespace shell
