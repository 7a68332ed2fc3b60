#pragma once
// Offline matches against bots, paid by the server: at the start it charges the stake and hands
// the game a signed ticket with the match's dice seed; at the end the game sends the local
// player's moves, the server replays the whole match on the rules core with those dice and pays
// by the replayed places. A replay that breaks the rules, or that does not reach the end, pays
// nothing; each ticket is settled once.
#include <cstdint>
#include <string>
#include <vector>

#include "server/backend/WalletApi.h"

namespace ludo::server {

/// The result of replaying an offline match.
struct OfflineReplay {
  bool valid = false;
  std::string problem;      ///< why it is not valid
  std::vector<int> places;  ///< seats by place, first place first
};

/// Replays the match of `seats` seats in `mode` (0..2) with the dice of `seed`; `moves` are the
/// pawns the local player (seat 0) chose, one for each of its choices, in order; -1 for a choice
/// made by auto-play (as core::BotMatch plays an auto seat, drawing from the dice stream).
OfflineReplay ReplayOfflineMatch(int mode, int seats, std::uint64_t seed, const std::vector<int>& moves);

class OfflineMatches {
 public:
  explicit OfflineMatches(ServerContext& context) : context_(context) {}
  /// {"RequestId", "Mode", "Seats", "Stake"} -> {"MatchId", "Seed", "Ticket", "Coins"}.
  WalletApi::Answer Start(const std::string& self, const std::string& body);
  /// {"Ticket", "Moves": [pawn...]} -> {"Valid", "Place", "Prize", "Coins"}.
  WalletApi::Answer Finish(const std::string& self, const std::string& body);

 private:
  ServerContext& context_;
};

}  // namespace ludo::server
