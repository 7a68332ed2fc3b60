#pragma once
// A local cluster for the end-to-end journeys, all real processes on loopback: a throw-away
// redis-server, the PostgreSQL of scripts/with-postgres (LUDO_TEST_PG), N `ludo-server
// --cluster` nodes sharing one token secret, and the players' one entry in front of them, HAProxy
// as scripts/cluster configures it (a move to another node goes through it, naming the node).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../online/Processes.h"
#include "server/cluster/RedisClient.h"

namespace e2e {

struct ClusterTiming {
  int heartbeatMs = 500;
  int expiryMs = 2000;
  double timeScale = 8.0;  ///< the referee's clocks and bot pauses, as the clients' --time-scale
  /// More options for every node.
  std::vector<std::string> extraArgs;
  /// The Redis address ("HOST:PORT") node i (1-based) is given, from the real one: a test puts a
  /// link it can cut in between.
  std::function<std::string(int node, const std::string& redis)> redisFor;
  /// The nodes (1-based) the entry sends a new player to: the first ready one of the list, so a
  /// journey knows where its players land. Empty: 1..N.
  std::vector<int> entryOrder;
};

class LocalCluster {
 public:
  /// Why the cluster cannot run here (no redis-server, no PostgreSQL), or empty when it can.
  static std::string Missing();

  LocalCluster(const std::string& dir, int nodes, ClusterTiming timing = {});
  ~LocalCluster();
  LocalCluster(const LocalCluster&) = delete;
  LocalCluster& operator=(const LocalCluster&) = delete;

  /// Node i (1-based) as HOST:PORT, and its id ("n1", ...).
  std::string address(int node) const { return nodes_.at(node - 1).address; }
  /// The players' one address (HOST:PORT): HAProxy in front of the nodes.
  std::string entry() const { return entryAddress_; }
  static std::string Id(int node) { return "n" + std::to_string(node); }
  /// The server's identities file the clients' social stand-in reads (node 1's).
  std::string identities() const;
  const ClusterTiming& timing() const { return timing_; }

  /// SIGKILL, as a machine lost: no goodbye to Redis.
  void Kill(int node);
  void Signal(int node, int sig);
  /// Waits (bounded) for the node to exit by itself: its exit code, or -1.
  int WaitExit(int node, std::chrono::seconds limit);
  /// Starts a node that has exited (or was killed) again, with its data, its options and its port.
  void Restart(int node);
  /// Whether the node says it can take new players (its readiness endpoint answers 200).
  bool Ready(int node) const;
  /// The node a room of the directory lives on, or nullopt when the directory has no such room.
  std::optional<std::string> RoomNode(const std::string& room) const;
  /// Rooms the directory lists for a node.
  std::vector<std::string> RoomsOf(const std::string& nodeId) const;

 private:
  struct Node {
    std::unique_ptr<Process> process;
    std::string address;
    std::vector<std::string> args;
  };
  void Launch(Node& node, int i);
  void StartEntry();
  std::string dir_;
  ClusterTiming timing_;
  /// Redis on port, signed in with the cluster's password.
  ludo::server::RedisAddress RedisAt(int port) const;
  std::unique_ptr<Process> redis_;
  int redisPort_ = 0;
  std::string redisPassword_;
  std::vector<Node> nodes_;
  std::string entryAddress_;
  std::unique_ptr<Process> entry_;
};

}  // namespace e2e
