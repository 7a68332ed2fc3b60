#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace state {

/// A running match this device comes back to after a lost connection: what the server's snapshot
/// says, for the board scene to rebuild itself from (docs/REJOIN.md). Plain values, so the board
/// needs no network types.
struct MatchResume {
  std::string matchId;
  /// Every accepted step of the match in order (core/StepLog.h), replayed onto a fresh match.
  std::vector<std::string> steps;
  /// The board text the replay must give (a check: a mismatch is logged).
  std::string board;
  int turnSeat = 0;
  /// roll, choose, finish, handOver or over (core::PhaseName).
  std::string phase;
  int rollValue = 0;
  /// Milliseconds until the server plays the turn's open step.
  std::int64_t clockMs = 0;
};

}  // namespace state
