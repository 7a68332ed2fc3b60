/*
 * Passes the end of the roll animation on to the main die, whose SetDiceValue shows the face or,
 * in a refereed roll, keeps waiting for the server's.
 */
#include "rules/DiceController2.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "rules/GameDiceController.h"

namespace rules {

void DiceController2::Awake() {
  if (auto* animator = gameObject()->GetComponent<engine::Animator>())
    animator->onStateEnd = [this](const std::string&) { FinishAnim(); };
}

void DiceController2::FinishAnim() {
  if (!mainDice) return;
  if (!die) die = mainDice->GetComponent<GameDiceController>();  // once: the die stays for the match
  if (die) die->SetDiceValue();
}

}  // namespace rules
