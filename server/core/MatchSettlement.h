#pragma once
// Where the referee hands a match's money to the wallet: the stakes when the match starts and the
// places when it ends. The referee decides who sat and who took which place; the settlement
// decides what that costs and pays.
#include <cstdint>
#include <string>
#include <vector>

namespace ludo::server {

/// One seat of a refereed match, in turn order.
struct SettledSeat {
  std::string userId;  ///< the account id; a bot's id begins with "_BOT"
  bool isBot = false;
  /// 1 for the first place, 2 for the second...; 0 for a seat that left before taking a place.
  int place = 0;
};

/// What the referee knows of a match when it starts and when it ends.
struct SettledMatch {
  std::string matchId;  ///< unique per match; the settlement's idempotency key
  std::string room;
  int mode = 0;       ///< Classic 0, Master 1, Quick 2
  int tableType = 0;  ///< TwoPlayer 0, FourPlayer 1, Private 2
  bool isPrivate = false;
  std::int64_t stake = 0;
  std::vector<SettledSeat> seats;
};

class MatchSettlement {
 public:
  virtual ~MatchSettlement() = default;
  /// The seats are fixed and the first roll is about to be drawn: charge every human seat's stake.
  virtual void MatchStarted(const SettledMatch& match) = 0;
  /// The places are decided (seats carry them): pay the prizes. Called once per match id.
  virtual void MatchEnded(const SettledMatch& match) = 0;
};

}  // namespace ludo::server
