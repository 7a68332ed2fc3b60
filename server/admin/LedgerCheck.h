#pragma once
// The invariants of the coins, checked over the whole store (`ludo-server admin ledger check`):
// every balance equals its ledger; every match's money is seated, settled or refunded and never
// both paid and refunded; a settled match paid exactly the prize table's amounts for its places
// and held stakes; no stake goes back that was not held; no match row without a match record.
#include <string>
#include <vector>

#include "protocol/Result.h"
#include "server/store/Store.h"

namespace ludo::server {

/// One broken invariant, as the operator reads it.
struct LedgerProblem {
  std::string subject;  ///< the account or match it concerns
  std::string what;
};

/// Every broken invariant, or the store's error when it cannot be read.
protocol::Result<std::vector<LedgerProblem>> CheckLedgerInvariants(Store& store);

}  // namespace ludo::server
