#pragma once
#include <cstdint>

namespace rules {

/// Counts of one match's board play, for simulations and the results log.
struct MatchStats {
  uint64_t rolls = 0;
  uint64_t moves = 0;
  uint64_t captures = 0;
};

}  // namespace rules
