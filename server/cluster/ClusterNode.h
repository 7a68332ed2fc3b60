#pragma once
// This server as one node of a cluster: its connection to Redis, its entry in the directory and
// the heartbeat that keeps it (and its rooms) there, and the bus other nodes reach it on. When
// Redis is away the node keeps its rooms running; each heartbeat tries to connect again and,
// once it can, writes every entry anew.
#include <functional>
#include <memory>
#include <mutex>

#include "server/cluster/ClusterDirectory.h"
#include "server/cluster/ClusterLease.h"
#include "server/cluster/ClusterSettings.h"
#include "server/cluster/RedisClient.h"
#include "server/cluster/RedisSubscriber.h"
#include "server/core/Scheduler.h"

namespace ludo::server {

class ClusterNode {
 public:
  /// A message of the bus: which node sent it and what it says.
  using BusHandler = std::function<void(const std::string& payload)>;

  ClusterNode(ClusterSettings settings, const TokenSigner& signer, Scheduler& scheduler);
  ~ClusterNode();
  ClusterNode(const ClusterNode&) = delete;
  ClusterNode& operator=(const ClusterNode&) = delete;

  /// Calls refresh on every heartbeat to write the rooms' entries (set before Start).
  void OnHeartbeat(std::function<void()> refresh) { refresh_ = std::move(refresh); }
  /// Called on a heartbeat when the lease is taken (its new epoch) or lost (0); set before Start.
  void OnLease(std::function<void(std::int64_t epoch)> changed) { leaseChanged_ = std::move(changed); }
  /// Hands every bus message of the other nodes to handler, on the subscriber's thread (set before Start).
  void OnBusMessage(BusHandler handler) { bus_ = std::move(handler); }
  /// Connects, takes the lease, writes the first heartbeat and starts the timer.
  /// ServiceUnavailable when Redis cannot be reached at all (a node does not start blind).
  protocol::Result<protocol::Done> Start();
  /// Leaves the directory and stops the heartbeat and the subscriber.
  void Stop();
  /// One heartbeat now (the timer calls it; tests may too).
  void Beat();
  /// Sends payload to every other node.
  protocol::Result<protocol::Done> Broadcast(const std::string& payload);

  RoomDirectory& directory() { return directory_; }
  /// The epoch of the lease this run holds, 0 while it holds none.
  std::int64_t epoch() const { return lease_.epoch(); }
  RedisClient& redis() { return redis_; }
  const ClusterSettings& settings() const { return settings_; }
  /// True while both Redis connections work.
  bool healthy() const { return redis_.connected() && subscriber_ && subscriber_->listening(); }

 private:
  void Schedule();
  std::string BusChannel() const;

  ClusterSettings settings_;
  Scheduler& scheduler_;
  RedisClient redis_;
  ClusterDirectory directory_;
  ClusterLease lease_;
  std::function<void(std::int64_t)> leaseChanged_;
  std::unique_ptr<RedisSubscriber> subscriber_;
  std::function<void()> refresh_;
  BusHandler bus_;
  std::mutex beatMutex_;  ///< one heartbeat at a time; guards timer_, stopped_
  Scheduler::TaskId timer_ = 0;
  bool stopped_ = false;
  bool wasDown_ = false;
};

}  // namespace ludo::server
