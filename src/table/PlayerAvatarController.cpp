/*
 * Switches a seat's marks between present, away, left and finished, where left and finished both
 * overrule away.
 */
#include "table/PlayerAvatarController.h"

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace table {

void PlayerAvatarController::ClearName() {
  if (Name)
    if (auto* text = Name->GetComponent<engine::Text>()) text->text.clear();
}

void PlayerAvatarController::SetAway(bool on) {
  // A seat that has left or taken its place shows that instead.
  if (on && (!Active || finished)) on = false;
  away = on;
  if (awayObject && awayObject->activeSelf() != on) awayObject->SetActive(on);
}

void PlayerAvatarController::PlayerLeftRoom() {
  // Comes before the finished check, so a finished seat also drops its away mark while the rest of
  // its panel stays as it is.
  SetAway(false);
  if (finished) return;
  engine().audio().Play(PlayerLeftRoomAudio);
  Active = false;
  ClearName();
  if (MainObject) MainObject->transform.scale = {0.8f, 0.8f, 0.0f};
  if (leftRoomObject) leftRoomObject->SetActive(true);
}

void PlayerAvatarController::setPositionSprite(int index) {
  // Places count from 1 and the vector from 0: place 2 takes PositionSprites[1], and with four
  // sprites 0 and 5 change nothing.
  if (!Position || index < 1 || index > static_cast<int>(PositionSprites.size())) return;
  if (auto* image = Position->GetComponent<engine::Image>()) image->sprite = PositionSprites[index - 1];
  Position->SetActive(true);
}

}  // namespace table
