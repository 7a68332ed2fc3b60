#pragma once
#include <vector>

#include "engine/Component.h"

namespace rules {

class LudoPawnController;

/// One square of the board: the pawns resting on it (in order of arrival) and whether it is
/// protected (no capture, no joint). Squares are invisible position markers.
class LudoPathObjectController : public engine::Component {
 public:
  /// Appends the pawn (no duplicate check).
  void AddPawn(LudoPawnController* pawn) { pawns.push_back(pawn); }
  /// Removes the first occurrence of the pawn; false when it was not there.
  bool RemovePawn(LudoPawnController* pawn);

  std::vector<LudoPawnController*> pawns;
  bool isProtectedPlace = false;
};

}  // namespace rules
