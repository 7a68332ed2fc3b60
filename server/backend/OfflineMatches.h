#pragma once
// Offline matches against bots, paid by the server: at the start it charges the stake and hands
// the game a signed ticket with the match's dice seed; at the end the game sends the local
// player's moves, the server replays the whole match on the rules core with those dice and pays
// by the replayed places. A replay that breaks the rules, or that does not reach the end, pays
// nothing; each ticket is settled once.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OfflineReplay.h"
#include "server/backend/WalletApi.h"

namespace ludo::server {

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
