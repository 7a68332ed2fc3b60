#pragma once
// Checks a match record: the revealed seed matches the commitment, this device's seed was used,
// and every roll is the one the derivation gives.
#include <string>

#include "fairness/MatchRecord.h"

namespace fairness {

struct Verdict {
  bool verified = false;
  std::string message;  ///< what was checked, or the first thing that failed and what it means
};

Verdict VerifyRecord(const MatchRecord& record);

}  // namespace fairness
