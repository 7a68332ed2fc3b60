#pragma once
// A match's accepted steps as short texts, in the order they happened, and their replay onto a
// match made from the same set-up: how a device that comes back to a running match rebuilds it
// exactly (phase, sixes in a row, places and departures included), which a position alone cannot.
//
//   r:SEAT:FACE        a roll            m:SEAT:PAWN:VALUE  a move
//   h:SEAT             a hand-over       f:SEAT             a finish (a place)
//   l:SEAT             the seat's player left for good
#include <string>
#include <vector>

#include "core/Match.h"

namespace core {

std::string RollStep(int seat, int face);
std::string MoveStep(int seat, int pawn, int value);
std::string HandOverStep(int seat);
std::string FinishStep(int seat);
std::string LeaveStep(int seat);

/// Applies one step; a refusal (or a text that is not a step) says which and why, and changes nothing.
Outcome<bool> ApplyStep(Match& match, const std::string& step);
/// Applies the steps in order, stopping at the first that is refused.
Outcome<bool> ReplaySteps(Match& match, const std::vector<std::string>& steps);

}  // namespace core
