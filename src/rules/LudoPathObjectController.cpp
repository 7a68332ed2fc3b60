#include "rules/LudoPathObjectController.h"

#include <algorithm>

#include "rules/LudoPawnController.h"

namespace rules {

bool LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
  auto it = std::find(pawns.begin(), pawns.end(), pawn);
  if (it == pawns.end()) return false;
  pawns.erase(it);
  return true;
}

int LudoPathObjectController::CountOf(int playerIndex) const {
  int count = 0;
  for (auto* p : pawns)
    if (p->playerIndex == playerIndex) ++count;
  return count;
}

}  // namespace rules
