#include "rules/GameDiceController.h"

#include <algorithm>

#include "accounts/StaticStrings.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "protocol/events/MatchEvents.h"
#include "rules/IMiniGame.h"
#include "rules/ITableController.h"
#include "rules/LudoGameController.h"
#include "state/GameManager.h"

namespace rules {

using state::GameManager;

void GameDiceController::Start() {
  if (!button) button = gameObject()->GetComponent<engine::Button>();
  if (!controller) {
    engine::GameObject* holder = LudoController ? LudoController : engine().Find(LudoGameController::kObjectName);
    if (holder) controller = holder->GetComponent<LudoGameController>();
  }
  if (button) {
    button->interactable = false;
    button->onClick.AddListener([this] { RollDice(); });
  }
}

void GameDiceController::EnableShot() {
  auto& gm = GameManager::Instance();
  if (gm.currentPlayer && gm.currentPlayer->isBot) {
    if (gm.miniGame) gm.miniGame->BotTurn(false);
    if (notInteractable) notInteractable->SetActive(false);
    return;
  }
  static const std::string vibrationsKey(state::StaticStrings::VibrationsKey);  // one string, not one a turn
  if (engine().prefs().GetInt(vibrationsKey) == 0) engine().platform().Vibrate();
  engine().audio().Play(myTurnSound);
  if (notInteractable) notInteractable->SetActive(false);
  if (button) button->interactable = true;
  if (arrowObject) arrowObject->SetActive(true);
  if (controller && controller->isAuto) ScheduleAutoRoll();
}

void GameDiceController::ScheduleAutoRoll() {
  if (button) button->interactable = false;
  // A plain timed wait kept by id: the roll cancels it by id, with no name to look up.
  autoRoll = After(engine().random().RangeInclusive(0, 2), [this] { RollDice(); });
}

void GameDiceController::DisableShot() {
  if (notInteractable) notInteractable->SetActive(true);
}

void GameDiceController::EnableDiceShadow() {
  if (notInteractable && !notInteractable->activeSelf()) notInteractable->SetActive(true);
}

void GameDiceController::DisableDiceShadow() {
  if (notInteractable && notInteractable->activeSelf()) notInteractable->SetActive(false);
}

void GameDiceController::RollDice() {
  if (!isMyDice || !controller || awaitingFace) return;
  // A tap and the automatic roll can both be pending; a die that is rolling or showing this
  // turn's value must not roll twice.
  Cancel(autoRoll);
  controller->nextShotPossible = false;
  if (auto* table = controller->gUIController) table->PauseTimers();
  if (button) button->interactable = false;
  if (arrowObject) arrowObject->SetActive(false);
  int seat = controller->gUIController ? controller->gUIController->GetCurrentPlayerIndex() : 0;
  if (controller->Refereed()) {
    // The server draws every roll of a refereed match: the tap asks for it and the die starts
    // rolling at once; it lands on the face the server sends (LandOn).
    awaitingFace = true;
    animationEnded = false;
    RollDiceStart(0);
    controller->SendEvent(LudoGameController::DiceRoll, ludo::protocol::DiceRollEvent{0, seat}.Format());
    return;
  }
  steps = controller->DrawRoll();  // this device's dice, through the rules core's stream
  RollDiceStart(steps);
  if (!controller->SendsEvents()) return;
  controller->SendEvent(LudoGameController::DiceRoll, ludo::protocol::DiceRollEvent{steps, seat}.Format());
}

void GameDiceController::RollDiceStart(int value) {
  if (controller) controller->SetPhase(TurnPhase::Rolling);
  engine().audio().Play(rollSound);
  steps = value;
  if (diceValueObject) diceValueObject->SetActive(false);
  if (diceAnim) {
    diceAnim->SetActive(true);
    LookUpParts();
    if (rollAnimator) {
      static const std::string rollState(kRollState);  // made once: Play takes the name by reference
      if (rollAnimator->Play(rollState)) return;
    }
  }
  SetDiceValue();  // no animation in this scene: show the face at once
}

void GameDiceController::RollDiceBot(int value) {
  if (controller) {
    controller->nextShotPossible = false;
    if (auto* table = controller->gUIController) table->PauseTimers();
  }
  RollDiceStart(value);
}

void GameDiceController::LandOn(int value) {
  awaitingFace = false;
  steps = value;
  if (animationEnded) SetDiceValue();
}

void GameDiceController::RequestRefused() {
  if (!awaitingFace) return;
  awaitingFace = false;
  animationEnded = false;
  if (diceAnim) diceAnim->SetActive(false);
  if (diceValueObject) diceValueObject->SetActive(true);
  if (controller) controller->SetPhase(TurnPhase::Roll);
  if (auto* table = controller ? controller->gUIController : nullptr) table->restartTimer();
  EnableShot();
}

void GameDiceController::SetDiceValue() {
  if (awaitingFace) {
    animationEnded = true;  // the die keeps rolling until the server's face arrives
    return;
  }
  if (steps <= 1) {
    spriteNum = 0;
  } else if (steps >= 6) {
    spriteNum = 5;
    steps = 6;
  } else {
    spriteNum = steps - 1;
  }
  if (diceValueObject) {
    LookUpParts();
    if (faceImage) faceImage->sprite = diceValueSprites[spriteNum];
    diceValueObject->SetActive(true);
  }
  if (diceAnim) diceAnim->SetActive(false);
  if (!controller) return;
  controller->SetPhase(TurnPhase::Choose);
  if (auto* table = controller->gUIController) table->restartTimer();
  auto* current = GameManager::Instance().currentPlayer;
  // A refereed match's bots are played by the server: their moves arrive like a remote player's.
  if (isMyDice || (current && current->isBot && !controller->Refereed())) {
    controller->HighlightPawnsToMove(player, steps);
  } else {
    controller->RemoteRollShown(steps);
  }
}

void GameDiceController::ShowFace(int value) {
  awaitingFace = animationEnded = false;
  steps = std::clamp(value, 1, 6);
  spriteNum = steps - 1;
  if (diceValueObject) {
    LookUpParts();
    if (faceImage && spriteNum < static_cast<int>(diceValueSprites.size()))
      faceImage->sprite = diceValueSprites[spriteNum];
    diceValueObject->SetActive(true);
  }
  if (diceAnim) diceAnim->SetActive(false);
}

void GameDiceController::LookUpParts() {
  // The face and the animation are wired when the scene is built and stay for the match.
  if (partsFound) return;
  partsFound = true;
  faceImage = diceValueObject ? diceValueObject->GetComponent<engine::Image>() : nullptr;
  rollAnimator = diceAnim ? diceAnim->GetComponent<engine::Animator>() : nullptr;
}

bool GameDiceController::AutoRollPending() const { return engine().timers().IsPending(autoRoll); }

void GameDiceController::IsAutoEnabled() {
  if (!controller) return;
  controller->isAuto = true;
  if (controller->autoToggle) controller->autoToggle->SetIsOnWithoutNotify(true);
}

}  // namespace rules
