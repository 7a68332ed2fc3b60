#pragma once
// How one node takes part in a cluster.
#include <chrono>
#include <string>

#include "server/cluster/RedisClient.h"

namespace ludo::server {

struct ClusterSettings {
  RedisAddress redis;
  std::string nodeId;   ///< unique in the cluster
  std::string address;  ///< "HOST:PORT" where clients reach this node
  /// How often the node writes its heartbeat and its rooms' entries.
  std::chrono::milliseconds heartbeat{1000};
  /// A node (and its rooms) not heard from this long leaves the directory.
  std::chrono::milliseconds expiry{5000};
  /// A seat reserved for a player moving to a room's node is held this long.
  std::chrono::milliseconds reservation{15000};
  /// Connecting to Redis and every command give up after this.
  std::chrono::milliseconds timeout{500};
  /// Lifetime of the token a moving client authenticates with on the room's node.
  int moveTokenSeconds = 60;
};

/// The "HOST:PORT" clients reach this node at: from its public URL (http://HOST:PORT/...), else
/// its bind address, which must then be a concrete one.
protocol::Result<std::string> NodeAddress(const std::string& publicUrl, const std::string& bind, int port);

/// Every key and channel of the cluster starts with this.
inline constexpr std::string_view kClusterPrefix = "ludo:";

}  // namespace ludo::server
