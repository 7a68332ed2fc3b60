#include "server/backend/WalletSettlement.h"

#include <algorithm>
#include <chrono>

#include "protocol/Economy.h"
#include "server/backend/ProfileClock.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace eco = protocol::economy;

namespace {

std::string Counter(const WalletState& s, const std::string& key, std::int64_t add) {
  auto it = s.userData.find(key);
  return std::to_string((it == s.userData.end() ? 0 : ParseStoredInt(it->second, 0)) + add);
}

}  // namespace

// The per-seat wallet changes below stand behind the match settlement's interface until the
// store keeps a match's money as one claim (seated -> settled | refunded) of its own.

Result<StakeHold> WalletSettlement::HoldStakes(const StoredMatch& record, const SettledMatch& match) {
  // A second call finds the record written already; the stakes below are keyed and taken once.
  if (auto saved = store_.SaveMatchStart(record);
      !saved && saved.error().code == protocol::ErrorCode::ServiceUnavailable)
    return saved.error();
  for (const auto& seat : match.seats) {
    if (seat.isBot) continue;
    auto r = store_.ApplyWalletChange(
        seat.userId, "match:" + match.matchId + ":start", [&](const WalletState& s) -> Result<WalletChange> {
          WalletChange c;
          // The seat plays either way; a wallet that cannot pay the whole stake pays what it holds.
          std::int64_t stake = std::min(std::max<std::int64_t>(match.stake, 0), s.balance);
          if (stake < match.stake)
            LogWarning("account " + seat.userId + " could pay only " + std::to_string(stake) +
                       " of the stake of match " + match.matchId);
          if (stake > 0)
            c.deltas.push_back({-stake, std::string(ledger::kStake), ledger::MatchReference(match.matchId)});
          c.userData["GamesPlayed"] = Counter(s, "GamesPlayed", 1);
          c.answer = "{}";
          return c;
        });
    if (!r) {
      LogWarning("stake of match " + match.matchId + " for " + seat.userId + " failed: " + r.error().message);
      if (r.error().code == protocol::ErrorCode::ServiceUnavailable) return r.error();
    }
  }
  return StakeHold{true, {}};
}

Result<SettleOutcome> WalletSettlement::Settle(const StoredMatch& record, const SettledMatch& match) {
  auto saved = store_.SaveMatchEnd(record);
  if (!saved && saved.error().code == protocol::ErrorCode::NotFound) {
    // Its start never reached the store (it was away then): the stakes are taken now, then paid out.
    StoredMatch start = record;
    start.serverSeed.clear();
    start.endedAtMs = 0;
    SettledMatch seated = match;
    for (auto& seat : start.seats) seat.place = 0;
    for (auto& seat : seated.seats) seat.place = 0;
    if (auto held = HoldStakes(start, seated); !held) return held.error();
    saved = store_.SaveMatchEnd(record);
  }
  bool replayed = false;
  if (!saved) {
    if (saved.error().code != protocol::ErrorCode::WrongState) return saved.error();
    auto known = store_.GetMatch(record.id);
    if (!known) return known.error();
    // Taken for abandoned (its node was thought gone): the stakes went back, no prize follows.
    if (!*known || (*known)->abandoned)
      return SettleOutcome{SettleStatus::Refused, {}, "the match was refunded: its node was taken for gone"};
    replayed = true;  // an earlier try wrote the end; the prizes below are keyed and paid once
  }
  SettleOutcome outcome;
  outcome.status = replayed ? SettleStatus::Replayed : SettleStatus::Settled;
  const int seats = static_cast<int>(match.seats.size());
  const bool privateTable = match.isPrivate || match.tableType == 2;
  for (const auto& seat : match.seats) {
    if (seat.isBot || (seat.place != 1 && seat.place != 2)) continue;
    std::int64_t prize = std::max<std::int64_t>(match.stake, 0) * eco::PrizeMultiple(seats, seat.place);
    auto r = store_.ApplyWalletChange(
        seat.userId, "match:" + match.matchId + ":end", [&](const WalletState& s) -> Result<WalletChange> {
          WalletChange c;
          if (prize > 0)
            c.deltas.push_back({prize, std::string(ledger::kPrize), ledger::MatchReference(match.matchId)});
          c.userData["TotalEarnings"] = Counter(s, "TotalEarnings", prize);
          if (seat.place == 1 && !privateTable)
            c.userData[match.tableType == 1 ? "FourPlayerWins" : "TwoPlayerWins"] =
                Counter(s, match.tableType == 1 ? "FourPlayerWins" : "TwoPlayerWins", 1);
          c.answer = "{}";
          return c;
        });
    if (!r) {
      LogWarning("prize of match " + match.matchId + " for " + seat.userId + " failed: " + r.error().message);
      return r.error();  // the record's end is kept; the next try pays what this one did not
    }
    outcome.prizes.push_back({seat.userId, prize, r->balance});
  }
  for (const auto& seat : match.seats)
    if (!seat.isBot && seat.place != 1 && seat.place != 2)
      if (auto balance = store_.GetBalance(seat.userId); balance && *balance)
        outcome.prizes.push_back({seat.userId, 0, **balance});
  return outcome;
}

Result<std::vector<StakeRefund>> WalletSettlement::Refund(const std::string& matchId, std::string_view why) {
  LogInfo("match " + matchId + " refunded: " + std::string(why));
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return store_.AbandonMatch(matchId, now.count());
}

}  // namespace ludo::server
