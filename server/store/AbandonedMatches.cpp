#include "server/store/AbandonedMatches.h"

#include "server/core/Log.h"

namespace ludo::server {

int AbandonedMatches::AbandonNode(const std::string& node, std::int64_t nowMs,
                                  const std::function<bool(const std::string&)>& kept) {
  auto ids = store_.ListUnfinishedMatches(node);
  if (!ids) {
    LogWarning("the unfinished matches of node '" + node + "' could not be read (" + ids.error().message +
               "); their stakes go back at the next sweep or start");
    return 0;
  }
  int ended = 0;
  for (const auto& id : *ids) {
    if (kept && kept(id)) continue;
    auto refunds = store_.RefundMatch(id, nowMs);
    if (!refunds) {
      LogWarning("match " + id + " could not be refunded (" + refunds.error().message +
                 "); its stakes go back at the next sweep or start");
      continue;
    }
    ++ended;
    std::int64_t total = 0;
    for (const auto& r : *refunds) total += r.amount;
    LogInfo("match " + id + " of node '" + node + "' refunded: its referee is gone; " +
            std::to_string(refunds->size()) + " stakes (" + std::to_string(total) + " coins) refunded");
  }
  return ended;
}

int AbandonedMatches::SweepGoneNodes(const std::string& self,
                                     const std::function<std::optional<bool>(const std::string&)>& isGone,
                                     std::int64_t nowMs, const std::function<bool(const std::string&)>& fence) {
  std::lock_guard lock(mutex_);
  auto nodes = store_.ListUnfinishedMatchNodes();
  if (!nodes) {
    LogWarning("the sweep of abandoned matches could not read the store: " + nodes.error().message);
    return 0;
  }
  std::set<std::string> gone;
  int ended = 0;
  for (const auto& node : *nodes) {
    if (node == self) continue;
    std::optional<bool> g = isGone(node);
    if (!g || !*g) continue;
    gone.insert(node);
    if (!goneLastSweep_.contains(node)) continue;
    if (fence && !fence(node)) continue;
    ended += AbandonNode(node, nowMs);
  }
  goneLastSweep_ = std::move(gone);
  return ended;
}

}  // namespace ludo::server
