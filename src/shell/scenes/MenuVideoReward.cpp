/*
 * Builds the strip that offers coins for watching a video, and passes the server's values on to
 * the player's profile. A click calls the controller's Watch, and the controller holds
 * TakeServerValues as its way to deliver the answer.
 */
#include "accounts/MyPlayerData.h"
#include "economy/VideoRewardController.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/MenuScreens.h"
#include "shell/scenes/ScreenKit.h"
#include "state/GameManager.h"

namespace shell {

using namespace ui;

VideoRewardRow BuildVideoRewardRow(engine::Engine& e, const std::string& name, Vec2 at, GameObject* parent) {
  VideoRewardRow row;
  GameObject* strip = Panel(e, name, at, {620, 112}, parent, {24, 30, 50, 255}, "panel");
  row.offer =
      Label(e, name + "Offer", InitMenuScript::RewardDialogText(), {-160, -14}, {290, 44}, 24, strip, kInk, true);
  row.notice = Label(e, name + "Notice", "", {0, 34}, {600, 32}, 20, strip, kMuted);
  row.notice->gameObject()->SetActive(false);
  // The click is attached further down, once the controller it calls exists.
  auto* button = MakeButton(e, name + "Button", "Watch a video", {100, -14}, {220, 68}, strip, kPrimary, [] {});
  // The reward beside the button: a coin and "+2".
  Panel(e, name + "Coin", {234, -14}, {40, 40}, strip, {255, 255, 255, 255}, "coin");
  row.reward =
      Label(e, name + "Reward", InitMenuScript::VideoRewardText(), {280, -14}, {52, 40}, 26, strip, kInk, true);
  row.controller = strip->AddComponent<economy::VideoRewardController>();
  row.controller->notice = row.notice;
  row.controller->takeServerValues = TakeServerValues;
  // Copies the controller pointer into the handler, since the local row is gone by the time of a
  // click.
  button->onClick.AddListener([controller = row.controller] { controller->Watch(); });
  return row;
}

}  // namespace shell

namespace shell {

void TakeServerValues(const services::UserData& values) {
  // With no profile present the values are dropped.
  if (auto& profile = state::GameManager::Instance().myPlayerData) profile->TakeServerValues(values);
}

}  // namespace shell
