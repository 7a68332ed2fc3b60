#pragma once
// Whether this node can take new players: every check it depends on (the database, Redis and the
// cluster lease, not draining) is asked, and the answer says which failed and for how long, e.g.
// "not ready: redis unreachable for 4 s". Running rooms are none of its business: a node that is
// not ready goes on playing the matches it holds; only the balancer sends it no one new.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/metrics/MetricsRegistry.h"

namespace ludo::server {

class NodeHealth {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;
  /// Asks one part: empty when it is good, else what is wrong in a few words ("database
  /// unreachable"). Called on an HTTP worker; it may take one round trip.
  using Check = std::function<std::string()>;

  /// `clock` measures how long a part has been wrong; answers are reused for `reuseFor`, so a
  /// balancer's polling costs the database one probe in that time however often it asks.
  explicit NodeHealth(Clock clock, std::chrono::milliseconds reuseFor = std::chrono::milliseconds(500));
  NodeHealth(const NodeHealth&) = delete;
  NodeHealth& operator=(const NodeHealth&) = delete;

  /// Adds a check named `part` (a metric label: lower case, no spaces); any time, any thread.
  void AddCheck(const std::string& part, Check check);

  struct Readiness {
    bool ready = true;
    /// "ok", or "not ready: " and each failed part's trouble (with "for N s" once it lasts a
    /// second), joined by "; ".
    std::string status;
  };
  /// Asks every check (or reuses the last answer while it is fresh). A scrape of /metrics asks too.
  Readiness Ready();

 private:
  struct Part {
    std::string name;
    Check check;
    std::string trouble;                ///< the last answer
    std::chrono::milliseconds since{};  ///< when that trouble began
    metrics::Gauge* up = nullptr;
  };
  Clock clock_;
  std::chrono::milliseconds reuseFor_;
  std::mutex mutex_;  ///< one round of checks at a time
  std::vector<Part> parts_;
  bool asked_ = false;
  std::chrono::milliseconds askedAt_{};
  Readiness last_;
  metrics::Sampling ready_;  ///< last: it asks the checks above
};

}  // namespace ludo::server
