#pragma once
// Whether this node can take new players: every check it depends on (the database, Redis and the
// cluster lease, not draining) is asked, and the answer says which failed and for how long, e.g.
// "not ready: redis unreachable for 4 s". Running rooms are none of its business: a node that is
// not ready goes on playing the matches it holds; only the balancer sends it no one new.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/metrics/MetricsRegistry.h"

namespace ludo::server {

class NodeHealth {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;
  /// Asks one thing the node needs: empty when it is good, else what is wrong in a few words ("database
  /// unreachable"). Called on an HTTP worker; it may take one round trip.
  using Check = std::function<std::string()>;

  /// `clock` measures how long a check has been failing.
  explicit NodeHealth(Clock clock);
  NodeHealth(const NodeHealth&) = delete;
  NodeHealth& operator=(const NodeHealth&) = delete;

  /// Adds a check named `name` (a metric label: lower case, no spaces); any time, any thread.
  void AddCheck(const std::string& name, Check check);

  struct Readiness {
    bool ready = true;
    /// "ok", or "not ready: " and each failed check's trouble (with "for N s" once it lasts a
    /// second), joined by "; ".
    std::string status;
  };
  /// Asks every check. One round runs at a time; callers that arrived while one waited for its
  /// turn take the answer of a round that began after they came, so a flood of polls costs the
  /// database one probe a round, and no answer is older than its question. A scrape of /metrics
  /// asks too.
  Readiness Ready();

 private:
  struct Dependency {
    std::string name;
    Check check;
    std::string trouble;                ///< the last answer
    std::chrono::milliseconds since{};  ///< when that trouble began
    metrics::Gauge* up = nullptr;
  };
  Clock clock_;
  std::atomic<std::uint64_t> arrivals_{0};
  std::mutex mutex_;  ///< one round of checks at a time
  std::vector<Dependency> dependencies_;
  std::uint64_t lastRoundBegan_ = 0;  ///< the arrivals counted when the last round began
  Readiness last_;
  metrics::Sampling ready_;  ///< last: it asks the checks above
};

}  // namespace ludo::server
