#pragma once
// The wallet records of the store: every coin an account holds is a balance with a ledger row for
// each change, written in one transaction. What an operation changes is decided by its planner
// from the account's state read inside that transaction, so two devices of one account never
// both spend the same coins.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Result.h"
#include "server/store/MatchRows.h"

namespace ludo::server {

/// Why a ledger row was written (the "reason" column).
namespace ledger {
inline constexpr std::string_view kNewAccount = "new account";
inline constexpr std::string_view kLinkBonus = "link bonus";
inline constexpr std::string_view kStake = "stake";
inline constexpr std::string_view kPrize = "prize";
inline constexpr std::string_view kFreeSpin = "free spin";
inline constexpr std::string_view kPaidSpin = "paid spin";
inline constexpr std::string_view kSpinReward = "spin reward";
inline constexpr std::string_view kPackPurchase = "pack purchase";
inline constexpr std::string_view kStorePurchase = "store purchase";
inline constexpr std::string_view kRedemptionHold = "redemption hold";
inline constexpr std::string_view kRedemptionRefund = "redemption refund";
inline constexpr std::string_view kOperatorAdjustment = "operator adjustment";
inline constexpr std::string_view kVideoReward = "video reward";
inline constexpr std::string_view kStakeRefund = "stake refund";
/// The reference of a match's stake, prize and stake refund rows.
inline std::string MatchReference(std::string_view matchId) { return "match " + std::string(matchId); }
}  // namespace ledger

/// One row of an account's ledger.
struct LedgerEntry {
  std::int64_t id = 0;
  std::string accountId;
  std::int64_t amount = 0;  ///< signed: negative takes coins
  std::string reason;
  std::string reference;  ///< what the change belongs to (match id, pack, receipt, request...)
  std::int64_t balanceAfter = 0;
  std::int64_t atMs = 0;
};

/// What a planner sees: the balance and the user data, read inside the operation's transaction.
struct WalletState {
  bool opened = false;  ///< the account has a wallet row (false only before its first grant)
  std::int64_t balance = 0;
  std::map<std::string, std::string> userData;
  std::int64_t nowMs = 0;
};

/// What one operation changes. Applied whole or not at all.
struct WalletChange {
  struct Delta {
    std::int64_t amount = 0;
    std::string reason;
    std::string reference;
  };
  std::vector<Delta> deltas;  ///< applied in order; none may take the balance below zero
  /// Server-owned user-data entries written in the same transaction ("Coins" is kept by the store).
  std::map<std::string, std::string> userData;
  /// Keys that can be claimed once ever (a receipt's transaction id, a link bonus): one already
  /// claimed refuses the whole change with AlreadyDone.
  std::vector<std::string> claims;
  /// The answer a retry of the same request gets back.
  std::string answer;
};

/// The outcome of an applied (or replayed) operation.
struct WalletResult {
  std::int64_t balance = 0;
  std::string answer;
  bool replayed = false;  ///< a stored answer of an earlier call with the same request key
};

/// Decides the change from the state; an error refuses the operation and changes nothing.
using WalletPlanner = std::function<protocol::Result<WalletChange>(const WalletState&)>;

/// An account whose balance is not the sum of its ledger.
struct LedgerMismatch {
  std::string accountId;
  std::int64_t balance = 0;
  std::int64_t ledgerSum = 0;
};

/// What the ledger check reads of the matches' money.
struct MatchMoneyRecords {
  std::vector<StoredMatch> matches;  ///< without rolls and moves
  std::vector<LedgerEntry> rows;     ///< every stake, prize and stake refund row, oldest first
};

/// Balance and ledger sum of one account (operator views).
struct WalletSummary {
  std::int64_t balance = 0;
  std::int64_t ledgerSum = 0;
};

}  // namespace ludo::server
