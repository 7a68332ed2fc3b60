#pragma once
// The wallet's side of a refereed match: its money is one state machine in the store (seated ->
// settled | refunded), each move one store transaction keyed by the match id (docs/WALLET.md).
// This maps the referee's view of the match onto those calls and logs what each did.
#include <functional>

#include "server/store/MatchSettlement.h"
#include "server/store/Store.h"

namespace ludo::server {

class WalletSettlement final : public MatchSettlement {
 public:
  /// nowMs: the wall clock of the ledger rows (tests pass their own).
  explicit WalletSettlement(Store& store, std::function<std::int64_t()> nowMs = {});
  protocol::Result<StakeHold> HoldStakes(const StoredMatch& record, const SettledMatch& match) override;
  protocol::Result<SettleOutcome> Settle(const StoredMatch& record, const SettledMatch& match) override;
  protocol::Result<std::vector<StakeRefund>> Refund(const std::string& matchId, std::string_view why) override;

 private:
  /// The record as the store keeps it, with the settlement's seats, stake, node and epoch.
  static StoredMatch Merge(const StoredMatch& record, const SettledMatch& match);
  std::int64_t Now() const;
  Store& store_;
  std::function<std::int64_t()> nowMs_;
};

}  // namespace ludo::server
