/*
 * Takes a departing pawn off its square; a false result lets LeaveSquare skip respreading the
 * rest.
 */
#include "rules/LudoPathObjectController.h"

#include <algorithm>

#include "rules/LudoPawnController.h"

namespace rules {

bool LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
  auto it = std::find(pawns.begin(), pawns.end(), pawn);
  if (it == pawns.end()) return false;
  // Later pawns shift down, keeping the arrival order RepositionPawns lays out.
  pawns.erase(it);
  return true;
}

}  // namespace rules
