/*
 * Charges stakes and pays prizes by handing the store a callback for one human seat at a time. The
 * callback receives the wallet's state and returns the ledger deltas and user data to write
 * together, so balance and counters are worked out from the same state. Start and end use
 * different transaction keys, which keeps the payout from being taken for a repeat of the charge.
 */
#include "server/backend/WalletSettlement.h"

#include <algorithm>

#include "protocol/Economy.h"
#include "server/backend/ProfileClock.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace eco = protocol::economy;

namespace {

// Stored counters are text: the old value is parsed, a missing key counts as 0, and the sum goes
// back as text.
std::string Counter(const WalletState& s, const std::string& key, std::int64_t add) {
  auto it = s.userData.find(key);
  return std::to_string((it == s.userData.end() ? 0 : ParseStoredInt(it->second, 0)) + add);
}

}  // namespace

void WalletSettlement::MatchStarted(const SettledMatch& match) {
  for (const auto& seat : match.seats) {
    if (seat.isBot) continue;
    auto r = store_.ApplyWalletChange(
        seat.userId, "match:" + match.matchId + ":start", [&](const WalletState& s) -> Result<WalletChange> {
          WalletChange c;
          // The seat plays either way; a wallet that cannot pay the whole stake pays what it holds.
          std::int64_t stake = std::min(std::max<std::int64_t>(match.stake, 0), s.balance);
          // With a stake of 500 and a balance of 300, 300 is charged and this warning is logged.
          if (stake < match.stake)
            LogWarning("account " + seat.userId + " could pay only " + std::to_string(stake) +
                       " of the stake of match " + match.matchId);
          if (stake > 0)
            c.deltas.push_back({-stake, std::string(ledger::kStake), ledger::MatchReference(match.matchId)});
          // Counted even when nothing was charged, as on a table without a stake.
          c.userData["GamesPlayed"] = Counter(s, "GamesPlayed", 1);
          c.answer = "{}";
          return c;
        });
    // A failed seat is logged and the loop goes on, so it does not stop the other seats' charges.
    if (!r) LogWarning("stake of match " + match.matchId + " for " + seat.userId + " failed: " + r.error().message);
  }
}

void WalletSettlement::MatchEnded(const SettledMatch& match) {
  const int seats = static_cast<int>(match.seats.size());
  const bool privateTable = match.isPrivate || match.tableType == 2;
  for (const auto& seat : match.seats) {
    // Places other than first and second get neither a prize nor a counter update.
    if (seat.isBot || (seat.place != 1 && seat.place != 2)) continue;
    std::int64_t prize = std::max<std::int64_t>(match.stake, 0) * eco::PrizeMultiple(seats, seat.place);
    auto r = store_.ApplyWalletChange(
        seat.userId, "match:" + match.matchId + ":end", [&](const WalletState& s) -> Result<WalletChange> {
          WalletChange c;
          if (prize > 0)
            c.deltas.push_back({prize, std::string(ledger::kPrize), ledger::MatchReference(match.matchId)});
          c.userData["TotalEarnings"] = Counter(s, "TotalEarnings", prize);
          // Second place adds to the earnings but not to the wins, and a private table's win is
          // not counted.
          if (seat.place == 1 && !privateTable)
            c.userData[match.tableType == 1 ? "FourPlayerWins" : "TwoPlayerWins"] =
                Counter(s, match.tableType == 1 ? "FourPlayerWins" : "TwoPlayerWins", 1);
          c.answer = "{}";
          return c;
        });
    if (!r) LogWarning("prize of match " + match.matchId + " for " + seat.userId + " failed: " + r.error().message);
  }
}

}  // namespace ludo::server
