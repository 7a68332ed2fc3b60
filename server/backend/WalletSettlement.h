#pragma once
// The wallet's side of a refereed match: the stake of every human seat when it starts, the prizes
// and the counters by places when it ends. Each seat's charge and payment is one wallet
// transaction keyed by the match id, so a repeated call changes nothing.
#include "server/core/MatchSettlement.h"
#include "server/store/Store.h"

namespace ludo::server {

class WalletSettlement final : public MatchSettlement {
 public:
  explicit WalletSettlement(Store& store) : store_(store) {}
  protocol::Result<StakeHold> HoldStakes(const StoredMatch& record, const SettledMatch& match) override;
  protocol::Result<SettleOutcome> Settle(const StoredMatch& record, const SettledMatch& match) override;
  protocol::Result<std::vector<StakeRefund>> Refund(const std::string& matchId, std::string_view why) override;

 private:
  Store& store_;
};

}  // namespace ludo::server
