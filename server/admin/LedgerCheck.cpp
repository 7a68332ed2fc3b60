#include "server/admin/LedgerCheck.h"

#include <map>
#include <set>

#include "protocol/Economy.h"

namespace ludo::server {

namespace {

constexpr std::string_view kMatchPrefix = "match ";

/// What a match's ledger rows add up to, per account and reason.
struct MatchRows {
  std::map<std::string, std::int64_t> stake, prize, refund;
};

std::string Coins(std::int64_t n) { return std::to_string(n) + " coins"; }

void CheckMatch(const StoredMatch& m, const MatchRows* rows, std::vector<LedgerProblem>& out) {
  const std::string subject = "match " + m.id;
  const bool seated = m.moneyState == money::kSeated;
  const bool settled = m.moneyState == money::kSettled;
  const bool refunded = m.moneyState == money::kRefunded;
  if (!seated && !settled && !refunded) {
    out.push_back({subject, "its money is in no known state ('" + m.moneyState + "')"});
    return;
  }
  static const MatchRows kNone;
  const MatchRows& r = rows != nullptr ? *rows : kNone;
  if (!r.prize.empty() && !r.refund.empty()) out.push_back({subject, "has both prize and stake refund rows"});
  if (!settled && !r.prize.empty()) out.push_back({subject, "is " + m.moneyState + " but paid prizes"});
  if (!refunded && !r.refund.empty()) out.push_back({subject, "is " + m.moneyState + " but refunded stakes"});

  std::map<std::string, std::int64_t> held, prizeDue;
  int seatCount = 0;
  for (const auto& s : m.seats) seatCount += s.refused ? 0 : 1;
  for (const auto& s : m.seats) {
    if (s.isBot || s.refused) continue;
    held[s.userId] += s.held;
    if (s.held > 0) prizeDue[s.userId] += protocol::economy::Prize(seatCount, s.place, s.held);
  }
  // Every stake row belongs to a held stake, and every held stake has its row.
  std::set<std::string> accounts;
  for (const auto& [a, _] : held) accounts.insert(a);
  for (const auto& [a, _] : r.stake) accounts.insert(a);
  for (const auto& a : accounts) {
    const std::int64_t took = -(r.stake.contains(a) ? r.stake.at(a) : 0);
    const std::int64_t kept = held.contains(a) ? held.at(a) : 0;
    if (took != kept)
      out.push_back({subject, "account " + a + " holds " + Coins(kept) + " but its stake rows took " + Coins(took)});
  }
  for (const auto& [a, amount] : r.refund) {
    const std::int64_t kept = held.contains(a) ? held.at(a) : 0;
    if (amount > kept)
      out.push_back({subject, "account " + a + " got a stake refund of " + Coins(amount) + " for a held stake of " +
                                  Coins(kept)});
  }
  if (refunded)
    for (const auto& [a, kept] : held)
      if (kept > 0 && !r.refund.contains(a))
        out.push_back({subject, "is refunded but account " + a + "'s held " + Coins(kept) + " did not go back"});
  if (settled) {
    std::set<std::string> payees;
    for (const auto& [a, _] : prizeDue) payees.insert(a);
    for (const auto& [a, _] : r.prize) payees.insert(a);
    for (const auto& a : payees) {
      const std::int64_t due = prizeDue.contains(a) ? prizeDue.at(a) : 0;
      const std::int64_t paid = r.prize.contains(a) ? r.prize.at(a) : 0;
      if (due != paid)
        out.push_back({subject, "account " + a + " was paid " + Coins(paid) + " in prizes; its places and held " +
                                    "stakes pay " + Coins(due)});
    }
  }
}

}  // namespace

protocol::Result<std::vector<LedgerProblem>> CheckLedgerInvariants(Store& store) {
  std::vector<LedgerProblem> out;
  auto mismatches = store.CheckLedger();
  if (!mismatches) return mismatches.error();
  for (const auto& m : *mismatches)
    out.push_back({"account " + m.accountId, "balance " + std::to_string(m.balance) + " differs from its ledger sum " +
                                                 std::to_string(m.ledgerSum)});

  auto money = store.ListMatchMoney();
  if (!money) return money.error();
  std::map<std::string, MatchRows> byMatch;
  for (const auto& row : money->rows) {
    std::string_view ref = row.reference;
    if (!ref.starts_with(kMatchPrefix)) continue;
    MatchRows& r = byMatch[std::string(ref.substr(kMatchPrefix.size()))];
    if (row.reason == ledger::kStake) r.stake[row.accountId] += row.amount;
    if (row.reason == ledger::kPrize) r.prize[row.accountId] += row.amount;
    if (row.reason == ledger::kStakeRefund) r.refund[row.accountId] += row.amount;
  }
  std::set<std::string> recorded;
  for (const auto& m : money->matches) {
    recorded.insert(m.id);
    auto it = byMatch.find(m.id);
    CheckMatch(m, it == byMatch.end() ? nullptr : &it->second, out);
  }
  for (const auto& [id, r] : byMatch)
    if (!recorded.contains(id) && (!r.prize.empty() || !r.refund.empty() || !r.stake.empty()))
      out.push_back({"match " + id, "has ledger rows but no match record"});
  return out;
}

}  // namespace ludo::server
