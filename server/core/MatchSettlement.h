#pragma once
// Where the referee hands a match's money to the wallet. A match's money is one state machine in
// the store, keyed by the match id:
//
//   seated (every human seat's whole stake held)  ->  settled (prizes paid by the places)
//                                                 ->  refunded (every held stake back)
//
// Each move is one transaction with its ledger rows and the match record, taken once (a claim):
// whoever tries it and however often, a match is settled or refunded, never both, and a retry of
// a move already made answers what the first one did. The referee decides who sat and who took
// which place; the settlement decides what that costs and pays (docs/WALLET.md).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Result.h"
#include "server/store/MatchRows.h"

namespace ludo::server {

/// One seat of a refereed match, in turn order.
struct SettledSeat {
  std::string userId;  ///< the account id; a bot's id begins with "_BOT"
  bool isBot = false;
  /// 1 for the first place, 2 for the second...; 0 for a seat that left before taking a place.
  int place = 0;
};

/// What the referee knows of a match when its seats are fixed and when it ends.
struct SettledMatch {
  std::string matchId;  ///< unique per match; the key of its money's state
  std::string room;
  int mode = 0;       ///< Classic 0, Master 1, Quick 2
  int tableType = 0;  ///< TwoPlayer 0, FourPlayer 1, Private 2
  bool isPrivate = false;
  std::int64_t stake = 0;
  std::vector<SettledSeat> seats;
  /// The referee's node (kSingleNode without a cluster) and the epoch of its lease when the match
  /// was seated; the store refuses a settlement whose epoch is older than the node's current one
  /// (a node that lost its lease: its matches were refunded elsewhere).
  std::string node;
  std::int64_t epoch = 0;
};

/// The outcome of holding the stakes of a match whose seats are fixed.
struct StakeHold {
  /// True when every human seat's whole stake is held and the match is "seated".
  bool held = false;
  /// When not held: the human seats whose wallet could not hold the whole stake, with what they
  /// have. Nothing was held for anyone and no record was written.
  struct Short {
    std::string userId;
    std::int64_t balance = 0;
  };
  std::vector<Short> shortSeats;
};

/// How a settlement ended.
enum class SettleStatus {
  Settled,  ///< this call moved the match seated -> settled and paid the prizes
  Replayed, ///< the match was already settled (by an earlier try): the same prizes, nothing paid again
  Refused,  ///< the match was refunded, or the epoch is fenced: no prize is paid, ever
};

/// One prize paid (or, on a replay, that was paid) to a seat.
struct PaidPrize {
  std::string userId;
  std::int64_t amount = 0;
  std::int64_t balanceAfter = 0;
};

struct SettleOutcome {
  SettleStatus status = SettleStatus::Refused;
  std::vector<PaidPrize> prizes;
  std::string reason;  ///< why it was refused, for the log and the players
};

class MatchSettlement {
 public:
  virtual ~MatchSettlement() = default;
  /// The seats are fixed and the first roll is not yet drawn: writes the match record ("seated")
  /// and holds every human seat's whole stake, all in one transaction, or nothing at all (see
  /// StakeHold). A second call for the same match answers the first outcome. ServiceUnavailable
  /// when the store cannot be reached (nothing is held; the caller may try again).
  virtual protocol::Result<StakeHold> HoldStakes(const StoredMatch& record, const SettledMatch& match) = 0;
  /// The places are decided: writes the record's end (seeds, rolls, moves, places) and pays the
  /// prizes from the held stakes, moving seated -> settled, once. ServiceUnavailable (and nothing
  /// changed) while the store cannot be reached: the caller keeps the result and tries again.
  virtual protocol::Result<SettleOutcome> Settle(const StoredMatch& record, const SettledMatch& match) = 0;
  /// The match will not be played out (its node drained past its limit, lost its lease, or a room
  /// closed with too few seats): seated -> refunded, once, every held stake back. Empty when the
  /// match was already settled or refunded.
  virtual protocol::Result<std::vector<StakeRefund>> Refund(const std::string& matchId, std::string_view why) = 0;
};

}  // namespace ludo::server
