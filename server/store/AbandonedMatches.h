#pragma once
// Matches whose referee went away mid-match (a crash, kill -9, a lost node): each seated match
// is refunded, every held stake back, once (Store::RefundMatch: never after a settlement). A
// server does this for its own node id when it starts; a node of a cluster also does it for the
// nodes whose heartbeat has gone (ClusterMatchSweep).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "server/store/Store.h"

namespace ludo::server {

class AbandonedMatches {
 public:
  explicit AbandonedMatches(Store& store) : store_(store) {}

  /// Refunds every seated match refereed by `node` but those `kept` answers true for (asked
  /// after the store was read: matches still played here, results on their way to the store);
  /// the number of matches it refunded.
  int AbandonNode(const std::string& node, std::int64_t nowMs,
                  const std::function<bool(const std::string& matchId)>& kept = {});

  /// Abandons the unfinished matches of every other node that `isGone` reports gone on this sweep
  /// and the one before (a node one heartbeat late is not taken for dead). `isGone` may fail
  /// (nullopt: the cluster cannot tell now), which counts as alive. `fence`, when given, fences a
  /// gone node first (its late settlements are refused); a node it cannot fence keeps its matches
  /// for the next sweep. The number of matches ended.
  int SweepGoneNodes(const std::string& self, const std::function<std::optional<bool>(const std::string&)>& isGone,
                     std::int64_t nowMs, const std::function<bool(const std::string&)>& fence = {});

 private:
  Store& store_;
  std::mutex mutex_;  ///< one sweep at a time; guards goneLastSweep_
  std::set<std::string> goneLastSweep_;
};

}  // namespace ludo::server
