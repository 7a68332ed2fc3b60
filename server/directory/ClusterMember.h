#pragma once
// This server as one node of a cluster, as the server sees it: the heartbeat and the lease, the
// room directory and the chat relay of the cluster, and what the cluster knows of other nodes.
// server/cluster implements it on Redis; a program that can join a cluster hands the server a
// ClusterJoiner (ludo-server does), and a server without one runs alone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/Result.h"
#include "server/directory/ChatRelay.h"
#include "server/directory/RoomDirectory.h"

namespace ludo::server {

class Scheduler;
class TokenSigner;

class ClusterMember {
 public:
  virtual ~ClusterMember() = default;
  /// Called on a heartbeat when the lease is taken (its new epoch) or lost (0); set before Start.
  virtual void OnLease(std::function<void(std::int64_t epoch)> changed) = 0;
  /// Called on every heartbeat (set before Start).
  virtual void OnHeartbeat(std::function<void()> beat) = 0;
  /// Connects, takes the lease, writes the first heartbeat and starts the timer.
  /// ServiceUnavailable when the cluster cannot be reached at all (a node does not start blind).
  virtual protocol::Result<protocol::Done> Start() = 0;
  /// Leaves the cluster and stops the heartbeat.
  virtual void Stop() = 0;
  /// One heartbeat now (the timer calls it; tests may too).
  virtual void Beat() = 0;

  virtual RoomDirectory& directory() = 0;
  virtual ChatRelay& relay() = 0;
  /// Takes the chat users of nodes whose heartbeat is gone offline (the heartbeat calls it).
  virtual void SweepDeadNodes() = 0;
  /// Whether node's lease is gone (a node that never joined a cluster counts as gone); nullopt
  /// when the cluster cannot be asked, so that nobody is taken for dead.
  virtual std::optional<bool> NodeGone(const std::string& node) = 0;
  /// The highest epoch node has taken (0: none yet); nullopt when the cluster cannot be asked.
  virtual std::optional<std::int64_t> LastEpoch(const std::string& node) = 0;
  /// Whether an operator asked this node to drain (`ludo-server admin drain NODE`).
  virtual bool DrainAsked() = 0;
  /// Tells every other node that a password reset ended the account's tickets and tokens issued
  /// up to cutoffMs (the store holds the cutoff already).
  virtual protocol::Result<protocol::Done> AnnounceSessionsEnded(const std::string& account, std::int64_t cutoffMs) = 0;
  /// Called, on the cluster's own thread, with each reset another node announces (set before Start).
  virtual void OnSessionsEnded(std::function<void(const std::string& account, std::int64_t cutoffMs)> ended) = 0;
};

/// How a server joins a cluster.
struct ClusterJoin {
  std::string cluster;            ///< "redis://HOST:PORT"
  std::string nodeId;             ///< unique in the cluster
  std::string redisPasswordFile;  ///< the password (or "USER PASSWORD") on its first line; empty: none
  std::string publicUrl;          ///< where clients reach the node; empty: bind and port
  std::string bind;
  int port = 0;
  std::chrono::milliseconds heartbeat{1000};
  std::chrono::milliseconds expiry{5000};
  std::chrono::milliseconds reservation{15000};
};

/// Makes this node's member of the cluster (not started yet); nullptr with a message for the user.
using ClusterJoiner = std::function<std::unique_ptr<ClusterMember>(const ClusterJoin& join, const TokenSigner& signer,
                                                                   Scheduler& scheduler, std::string& error)>;

}  // namespace ludo::server
