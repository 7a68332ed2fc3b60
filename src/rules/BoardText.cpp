/*
 * Serialises the seats by walking seats and pawns in index order, so equal boards give equal text,
 * and appends nothing where a device draws a seat.
 */
#include "rules/BoardText.h"

#include "engine/GameObject.h"
#include "rules/LudoPawnController.h"
#include "state/GameManager.h"

namespace rules {

std::string BoardText::Of(const std::vector<std::shared_ptr<state::PlayerObject>>& seats) {
  std::string text;
  for (size_t i = 0; i < seats.size(); ++i) {
    if (i > 0) text += '|';
    text += std::to_string(i) + "=" + seats[i]->id + ":";
    for (size_t p = 0; p < seats[i]->pawns.size(); ++p) {
      if (p > 0) text += ',';
      engine::GameObject* object = seats[i]->pawns[p];
      const auto* pawn = object ? object->GetComponent<LudoPawnController>() : nullptr;
      // A missing pawn object or controller is written as -1, exactly like a pawn in its base.
      text += std::to_string(pawn ? pawn->currentPosition : -1);
    }
  }
  return text;
}

std::string BoardText::Current() { return Of(state::GameManager::Instance().playerObjects); }

}  // namespace rules
