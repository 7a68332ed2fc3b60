#include "economy/VideoRewardController.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "shell/scenes/ScreenKit.h"

namespace shell {

using namespace ui;

VideoRewardRow BuildVideoRewardRow(engine::Engine& e, const std::string& name, Vec2 at, GameObject* parent) {
  VideoRewardRow row;
  GameObject* strip = Panel(e, name, at, {620, 132}, parent, {24, 30, 50, 255}, "panel");
  row.offer = Label(e, name + "Offer", InitMenuScript::RewardDialogText(), {-150, -22}, {300, 44}, 28, strip, kInk, true);
  row.notice = Label(e, name + "Notice", "", {0, 42}, {600, 36}, 20, strip, kMuted);
  row.notice->gameObject()->SetActive(false);
  auto* button = MakeButton(e, name + "Button", "Watch a video", {150, -22}, {280, 72}, strip, kPrimary, [] {});
  Panel(e, name + "Coin", {118, -2}, {40, 40}, button->gameObject(), {255, 255, 255, 255}, "coin");
  row.reward = Label(e, name + "Reward", InitMenuScript::VideoRewardText(), {118, -40}, {80, 30}, 22,
                     button->gameObject(), kInk, true);
  row.controller = strip->AddComponent<economy::VideoRewardController>();
  row.controller->notice = row.notice;
  row.controller->takeServerValues = TakeServerValues;
  button->onClick.AddListener([controller = row.controller] { controller->Watch(); });
  return row;
}

}  // namespace shell

namespace shell {

void TakeServerValues(const services::UserData& values) {
  // Filled in with the wallet's cache update (MyPlayerData::TakeServerValues) once it is merged.
  (void)values;
}

}  // namespace shell
