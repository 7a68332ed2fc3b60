#pragma once
// This node's lease in the cluster: a key in Redis that says which run of the node holds the
// node id and with what epoch. Taking the lease increases the node's epoch counter (INCR) and
// sets the key with an expiry; each heartbeat renews it while it still holds this run's epoch.
// The lease is lost when the key is gone or holds another epoch, or when no renewal has worked for
// the expiry (by then the other nodes take the node for gone and refund its matches). Matches
// seated under an epoch carry it to the store, which refuses the settlement of a fenced epoch
// (docs/CLUSTER.md, "The lease and the epoch").
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Result.h"
#include "server/cluster/ClusterSettings.h"
#include "server/cluster/RedisClient.h"
#include "server/core/Scheduler.h"

namespace ludo::server {

class ClusterLease {
 public:
  ClusterLease(RedisClient& redis, const ClusterSettings& settings, const Scheduler& clock)
      : redis_(redis), settings_(settings), clock_(clock) {}

  /// Takes the lease under a new epoch (the counter's next value); the epoch.
  protocol::Result<std::int64_t> Take();
  /// What a heartbeat did to the lease.
  enum class Renewal { Held, Unsure, Lost };
  /// Renews the lease: Held when renewed; Unsure when Redis did not answer (still within the
  /// expiry of the last renewal); Lost when the key is gone or taken, or the expiry passed.
  Renewal Renew();
  /// The epoch held, 0 while none is.
  std::int64_t epoch() const { return epoch_; }
  bool held() const { return epoch_ > 0; }

  /// The keys of a node's lease and of its epoch counter.
  static std::string LeaseKey(const std::string& node);
  static std::string EpochKey(const std::string& node);

 private:
  RedisClient& redis_;
  const ClusterSettings& settings_;
  const Scheduler& clock_;
  std::int64_t epoch_ = 0;
  std::int64_t lastEpoch_ = 0;  ///< the highest this run took
  Scheduler::Millis renewedAt_{0};
};

}  // namespace ludo::server
