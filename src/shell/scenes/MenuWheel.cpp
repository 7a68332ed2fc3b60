#include "coin_format/CoinFormat.h"
#include "economy/FortuneWheelManager.h"
#include "economy/UpdateCoinsFrameValue.h"
#include "engine/BackHandler.h"
#include "protocol/Economy.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "shell/scenes/ScreenKit.h"
#include "shell/scenes/WheelSpokes.h"

namespace shell {

using namespace ui;

namespace {

constexpr const char* kScreenName = "FortuneWheel";
constexpr Color kGold{255, 214, 90, 255};
constexpr Color kWhite{255, 255, 255, 255};

/// The wheel's sectors in wheel order, its price and its wait: the server's table, which charges
/// and pays by it.
constexpr auto& kSectors = ludo::protocol::economy::kWheelSectors;
constexpr int kTurnCost = static_cast<int>(ludo::protocol::economy::kWheelTurnCost);
constexpr int kFreeSpinHours = static_cast<int>(ludo::protocol::economy::kFreeSpinIntervalSeconds / 3600);

constexpr float kWheelSize = 580;
constexpr float kLabelRadius = 200;
constexpr float kCoinRadius = 118;

/// A spin button with the wheel's own gold picture: the wheel tints it white (enabled) or white
/// at half opacity (disabled).
engine::Button* SpinButton(engine::Engine& e, const std::string& name, const std::string& label, Vec2 at,
                           GameObject* parent, economy::FortuneWheelManager* wheel) {
  auto* button = MakeButton(e, name, label, at, {440, 110}, parent, kWhite, [wheel] { wheel->TurnWheelButtonClick(); });
  button->gameObject()->GetComponent<engine::Image>()->sprite = "wheel_button";
  return button;
}

/// A small badge on the top right corner of the spin buttons.
GameObject* Badge(engine::Engine& e, const std::string& name, GameObject* parent, Color tint) {
  return Panel(e, name, {180, -62}, {230, 54}, parent, tint, "button");
}

void Wheel(engine::Engine& e, GameObject* panel, economy::FortuneWheelManager* wheel) {
  GameObject* circle = Panel(e, "Circle", {0, -20}, {kWheelSize, kWheelSize}, panel, kWhite,
                             "wheel:" + std::to_string(std::size(kSectors)));
  wheel->Circle = circle;
  auto* spokes = circle->AddComponent<WheelSpokes>();
  const int count = static_cast<int>(std::size(kSectors));
  for (int i = 0; i < count; ++i) {
    // The turn ends with the wheel at the sector's angle clockwise, so the sector sits that far
    // the other way round at rest and arrives under the pointer on top.
    float angle = -float(economy::FortuneWheelManager::SectorAngle(count, i));
    std::string id = std::to_string(i);
    GameObject* coin = Panel(e, "SectorCoin" + id, {0, 0}, {42, 42}, circle, kWhite, "coin");
    auto* label = Label(e, "SectorLabel" + id, "", {0, 0}, {140, 54}, 38, circle, kWhite, true);
    spokes->spokes.push_back({coin, angle, kCoinRadius});
    spokes->spokes.push_back({label->gameObject(), angle, kLabelRadius});
    economy::FortuneWheelSector sector;
    sector.ValueTextObject = label;
    sector.RewardValue = economy::CoinFormat::Grouped(kSectors[i].reward);
    sector.Probability = kSectors[i].weight;
    sector.RewardCallback = [wheel, amount = kSectors[i].reward] { wheel->RewardCoins(amount); };
    wheel->Sectors.push_back(sector);
  }
  // The hub and the pointer stand still over the turning disk.
  Panel(e, "WheelHub", {0, -20}, {112, 112}, panel, kWhite, "coin");
  Panel(e, "WheelPointer", {0, -336}, {66, 86}, panel, kWhite, "wheel_pointer");
}

void CoinsRow(engine::Engine& e, GameObject* panel, economy::FortuneWheelManager* wheel) {
  Panel(e, "WheelCoinIcon", {-90, -440}, {50, 50}, panel, kWhite, "coin");
  auto* coins = Label(e, "WheelCoinsText", "0", {20, -440}, {160, 50}, 34, panel, kInk, true);
  coins->alignment = engine::TextAlignment::Left;
  // The real balance, kept up to date, rather than a counter of the screen's own.
  coins->gameObject()->AddComponent<economy::UpdateCoinsFrameValue>(coins);
  wheel->CurrentCoinsText = coins;
  wheel->startFromProfileCoins = true;
  wheel->DeltaCoinsText = Label(e, "WheelDeltaCoins", "", {190, -440}, {160, 50}, 34, panel, kGold, true);
}

void SpinControls(engine::Engine& e, GameObject* panel, economy::FortuneWheelManager* wheel) {
  GameObject* spin = e.CreateObject("SpinButtons", panel);
  spin->transform.position = {0, 370};
  wheel->PaidTurnButton = SpinButton(e, "PaidTurnButton", "Spin for " + std::to_string(kTurnCost), {0, 0}, spin, wheel);
  Panel(e, "PaidTurnCoin", {-150, 0}, {44, 44}, wheel->PaidTurnButton->gameObject(), kWhite, "coin");
  wheel->FreeTurnButton = SpinButton(e, "FreeTurnButton", "Free spin!", {0, 0}, spin, wheel);

  wheel->TimeToFreeTurnIndicator = Badge(e, "TimeToFreeTurnIndicator", spin, {40, 48, 78, 255});
  // The time comes first: the wheel takes the indicator's first label for it.
  Label(e, "TimeToFreeText", "", {36, 0}, {140, 40}, 22, wheel->TimeToFreeTurnIndicator, kInk, true);
  Label(e, "TimeToFreeCaption", "free in", {-68, 0}, {80, 40}, 20, wheel->TimeToFreeTurnIndicator, kMuted);
  wheel->FreeTurnIndicator = Badge(e, "FreeTurnIndicator", spin, kPrimary);
  Label(e, "FreeTurnText", "FREE", {0, 0}, {220, 40}, 24, wheel->FreeTurnIndicator, kInk, true);
  wheel->FreeTurnIndicator->SetActive(false);

  wheel->paidTurnHint = Label(e, "PaidTurnHint", "Not enough coins for a paid spin: wait for the free one.",
                              {0, 428}, {640, 30}, 20, panel, kMuted)
                            ->gameObject();
  wheel->paidTurnHint->SetActive(false);
  // The one countdown is the badge on the spin button ("free in 00:59:59", then "FREE"): a second
  // line under the wheel with the same time said nothing more.
}

}  // namespace

void BuildFortuneWheel(engine::Engine& e, GameObject* root, InitMenuScript* menu) {
  (void)menu;  // the wheel needs nothing of the menu: it pays through the signed-in profile
  GameObject* panel = nullptr;
  GameObject* screen = Dialog(e, kScreenName, {700, 1240}, root, &panel);
  auto* wheel = screen->AddComponent<economy::FortuneWheelManager>();
  wheel->TurnCost = kTurnCost;
  wheel->TimerMaxHours = kFreeSpinHours;
  wheel->TimerMaxMinutes = 0;
  wheel->TimerMaxSeconds = 0;
  Label(e, "WheelTitle", "Fortune wheel", {0, -555}, {600, 60}, 44, panel, kInk, true);
  CoinsRow(e, panel, wheel);
  Wheel(e, panel, wheel);
  SpinControls(e, panel, wheel);
  // The screen stays open while the wheel turns: its frame step pays the reward, and a hidden
  // screen (or a menu left meanwhile) would never get there.
  auto close = [screen, wheel] {
    if (!wheel->_isStarted) screen->SetActive(false);
  };
  BackPresses(screen, {MakeButton(e, "WheelClose", "Close", {0, 568}, {240, 70}, panel, kNeutral, close)});
  screen->SetActive(false);
}

void OpenFortuneWheel(GameObject* root) {
  for (auto& child : root->children())
    if (child->name == kScreenName) child->SetActive(true);
}

}  // namespace shell
