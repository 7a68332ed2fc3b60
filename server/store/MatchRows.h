#pragma once
// The server's record of one refereed match, as the store keeps it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::server {

struct StoredSeat {
  std::string userId;  ///< account id, or "_BOT" and the slot
  std::string name;
  bool isBot = false;
  int place = 0;  ///< 1 = first; 0 = no place (left, or the match has not ended)
  /// Refused before the first turn (its wallet could not hold the stake): holds nothing, counts
  /// for no prize.
  bool refused = false;
  /// The coins this seat's stake holds while the match is seated (0 for bots and refused seats).
  std::int64_t held = 0;
};

/// One roll (k, seat, face) or one move (seat, pawn, value) of the match.
struct StoredRoll {
  std::int64_t k = 0;
  int seat = 0;
  int value = 0;
  bool operator==(const StoredRoll&) const = default;
};
struct StoredMove {
  int seat = 0;
  int pawn = 0;
  int value = 0;
  bool operator==(const StoredMove&) const = default;
};

struct StoredMatch {
  std::string id;
  std::string room;
  int mode = 0;       ///< Classic 0, Master 1, Quick 2
  int tableType = 0;  ///< TwoPlayer 0, FourPlayer 1, Private 2
  bool isPrivate = false;
  std::int64_t stake = 0;
  std::vector<StoredSeat> seats;  ///< in turn order
  std::string commitment;         ///< hex SHA-256 of the server seed
  std::string serverSeed;         ///< hex; empty until the match ended
  std::vector<std::string> clientSeeds;
  std::vector<StoredRoll> rolls;
  std::vector<StoredMove> moves;
  int firstSeat = 0;               ///< the seat that took the first turn
  std::vector<std::string> steps;  ///< every step in order (core/StepLog.h); empty until the end
  std::int64_t startedAtMs = 0;
  std::int64_t endedAtMs = 0;  ///< 0 while the match runs
  /// The server that referees it: the cluster's node id, or kSingleNode without a cluster.
  std::string refereeNode;
  /// Ended without a result: its referee went away mid-match and the stakes went back.
  bool abandoned = false;
  /// The epoch of the referee node's lease when the match was seated (0 without a cluster).
  std::int64_t epoch = 0;
  /// Where its money stands: kSeated, kSettled or kRefunded (filled when read back).
  std::string moneyState;
};

/// The states of a match's money: seated (every human seat's stake held) -> settled (prizes
/// paid by the places) or -> refunded (every held stake back). Nothing else, and never both.
namespace money {
inline constexpr std::string_view kSeated = "seated";
inline constexpr std::string_view kSettled = "settled";
inline constexpr std::string_view kRefunded = "refunded";
}  // namespace money

/// A human seat whose wallet could not hold the whole stake, and what it holds.
struct ShortWallet {
  std::string accountId;
  std::int64_t balance = 0;
};

/// The outcome of seating a match: held, or the short seats (and then nothing was written).
struct MatchHold {
  bool held = false;
  std::vector<ShortWallet> shortSeats;
};

/// One prize paid by a settlement.
struct MatchPrize {
  std::string accountId;
  std::int64_t amount = 0;
  std::int64_t balanceAfter = 0;
};

/// How a settlement claim ended: this call settled it, it was settled before (the prizes then
/// paid), or it is refused for good (refunded, or its node's epoch is fenced).
enum class SettleClaim { Settled, Replayed, Refused };
struct MatchSettleResult {
  SettleClaim claim = SettleClaim::Refused;
  std::vector<MatchPrize> prizes;
  std::string reason;
};

/// The referee node of every match of a server that runs without a cluster.
inline constexpr std::string_view kSingleNode = "single";

/// The stake given back to one seat of a refunded match.
struct StakeRefund {
  std::string accountId;
  std::int64_t amount = 0;
};

}  // namespace ludo::server
