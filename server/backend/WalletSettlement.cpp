#include "server/backend/WalletSettlement.h"

#include <chrono>

#include "server/core/Log.h"
#include "server/metrics/MetricsRegistry.h"

namespace ludo::server {
namespace {
// One operation on the store's wallet and, when the store did not do it, one failure.
void CountWalletOperation(const char* op, bool ok) {
  auto& registry = metrics::MetricsRegistry::Default();
  registry.GetCounter("ludo_wallet_operations_total", "Wallet operations asked of the store", {{"op", op}}).Add();
  if (!ok) registry.GetCounter("ludo_wallet_failures_total", "Wallet operations the store failed", {{"op", op}}).Add();
}
}  // namespace

WalletSettlement::WalletSettlement(Store& store, std::function<std::int64_t()> nowMs)
    : store_(store), nowMs_(std::move(nowMs)) {}

std::int64_t WalletSettlement::Now() const {
  if (nowMs_) return nowMs_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

StoredMatch WalletSettlement::Merge(const StoredMatch& record, const SettledMatch& match) {
  StoredMatch m = record;
  if (m.id.empty()) m.id = match.matchId;
  if (m.room.empty()) m.room = match.room;
  m.mode = match.mode;
  m.tableType = match.tableType;
  m.isPrivate = match.isPrivate;
  m.stake = match.stake;
  m.refereeNode = !match.node.empty() ? match.node : !m.refereeNode.empty() ? m.refereeNode : std::string(kSingleNode);
  m.epoch = match.epoch;
  // The settlement's seats decide who holds and who placed; the record keeps the names.
  if (m.seats.size() != match.seats.size()) m.seats.resize(match.seats.size());
  for (std::size_t i = 0; i < match.seats.size(); ++i) {
    m.seats[i].userId = match.seats[i].userId;
    m.seats[i].isBot = match.seats[i].isBot;
    m.seats[i].place = match.seats[i].place;
    m.seats[i].refused = match.seats[i].refused;
  }
  return m;
}

protocol::Result<StakeHold> WalletSettlement::HoldStakes(const StoredMatch& record, const SettledMatch& match) {
  auto held = store_.HoldMatch(Merge(record, match), Now());
  CountWalletOperation("hold", held.ok());
  if (!held) return held.error();
  StakeHold out;
  out.held = held->held;
  for (const auto& s : held->shortSeats) out.shortSeats.push_back({s.accountId, s.balance});
  if (!out.held)
    LogInfo("match " + match.matchId + " not seated: " + std::to_string(out.shortSeats.size()) +
            " seat(s) cannot hold the stake of " + std::to_string(match.stake));
  return out;
}

protocol::Result<SettleOutcome> WalletSettlement::Settle(const StoredMatch& record, const SettledMatch& match) {
  auto settled = store_.SettleMatch(Merge(record, match), Now());
  CountWalletOperation("settle", settled.ok());
  if (!settled) return settled.error();
  SettleOutcome out;
  out.reason = settled->reason;
  for (const auto& p : settled->prizes) out.prizes.push_back({p.accountId, p.amount, p.balanceAfter});
  switch (settled->claim) {
    case SettleClaim::Settled:
      out.status = SettleStatus::Settled;
      break;
    case SettleClaim::Replayed:
      out.status = SettleStatus::Replayed;
      break;
    case SettleClaim::Refused:
      out.status = SettleStatus::Refused;
      LogWarning("match " + match.matchId + " pays no prize: " + out.reason);
      break;
  }
  return out;
}

protocol::Result<std::vector<StakeRefund>> WalletSettlement::Refund(const std::string& matchId, std::string_view why) {
  auto refunds = store_.RefundMatch(matchId, Now());
  CountWalletOperation("refund", refunds.ok());
  if (!refunds) return refunds.error();
  if (!refunds->empty()) {
    std::int64_t total = 0;
    for (const auto& r : *refunds) total += r.amount;
    LogInfo("match " + matchId + " refunded (" + std::string(why) + "): " + std::to_string(refunds->size()) +
            " stake(s), " + std::to_string(total) + " coins");
  }
  return refunds;
}

}  // namespace ludo::server
