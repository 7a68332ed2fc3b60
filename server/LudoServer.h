#pragma once
// Runs the whole ludo-server (realtime rooms, chat, backend, web backend, sign-in stand-in) in
// this process on its own threads. Used by the ludo-server program and by the game client for
// its embedded default. Does not expose the networking library.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/directory/ClusterMember.h"

namespace ludo::server {

/// Settings of one server.
struct ServerOptions {
  std::string bind = "127.0.0.1";  ///< address to listen on (loopback by default)
  int port = 0;                    ///< 0: a free port chosen by the system
  std::string db;                  ///< "sqlite:PATH" or "postgresql://..."; empty: sqlite:DATA/ludo.db
  std::string dataDir;             ///< secret, outbox, identities.json, pictures
  std::string secret;              ///< token signing secret; empty: secretFile, env, or DATA/server.secret
  std::string secretFile;
  int idleTimeoutMs = 20000;    ///< a WebSocket silent this long is dropped (keep-alive)
  int workerThreads = 4;        ///< threads for HTTP handlers and database work
  int ioThreads = 1;            ///< network threads (event loops) for the sockets
  int videoRewardsPerDay = 10;  ///< rewarded videos paid to one account on one UTC day
  bool quiet = false;           ///< no info log lines
  std::string publicUrl;        ///< address in mailed links and picture URLs; empty: http://bind:port
  std::string webRoot;          ///< folder of the game built for the browser, served at /; empty: none
  /// Serves the social sign-in stand-in (/identity/login, /graph/, pictures): a test and demo aid.
  bool identityStandIn = false;
  /// Lets the stand-in serve on an address other than loopback (the operator insists).
  bool identityStandInBeyondLoopback = false;
  /// Serves the store stand-in, which sells coins for nothing (a test and demo aid).
  bool storeStandIn = false;
  // Limits (docs/PROTOCOL.md, "Limits"): 0 keeps the default.
  int maxConnections = 0;            ///< open sockets at most
  int maxConnectionsPerAddress = 0;  ///< open sockets of one address at most
  int authDeadlineMs = 0;            ///< a WebSocket must authenticate this soon after opening
  int hashThreads = 0;               ///< threads that hash passwords (a lane of their own)
  int hashQueue = 0;                 ///< password checks queued or running at most
  int workerQueue = 0;               ///< HTTP requests and chat lookups queued or running at most
  int workerQueuePerKey = 0;         ///< of them for one address or account
  int socketsPerAccount = 0;         ///< realtime (and chat) connections of one account
  /// Test hooks: run on the hashing worker before each password check, and on a general worker
  /// before each request a client asked for (gates holding the queues full).
  std::function<void()> beforeHashing;
  std::function<void()> beforeWork;
  int eventsPerSecond = 0;  ///< events one room member may raise a second (bursts of twice that)
  /// Addresses the per-address limits do not apply to (a load test's machine, a trusted proxy).
  std::vector<std::string> limitExemptAddresses;
  /// Peers whose X-Forwarded-For names the player (the cluster's entry; docs/OPERATIONS.md).
  std::vector<std::string> trustedProxies;
  /// The limits' clock (tests drive it by hand); empty: the steady clock.
  std::function<std::chrono::milliseconds()> clock;
  bool referee = true;            ///< referee every match room (seats, dice, checked events)
  double refereeTimeScale = 1.0;  ///< the referee's clocks and pauses run this many times faster (tests)
  int playerTimeMs = 20000;       ///< a seat's turn clock on the referee
  int rejoinGraceSeconds = 60;    ///< a dropped player's seat is kept this long (0: not kept)
  int idleTurns = 3;              ///< a seat whose last turns a clock played this often is removed (0: never)
  // A node of a cluster (docs/CLUSTER.md): needs a postgresql:// store shared by all nodes.
  std::string cluster;               ///< "redis://HOST:PORT"; empty: a single server
  std::string nodeId;                ///< unique in the cluster
  std::string redisPasswordFile;     ///< the Redis password (or "USER PASSWORD") on its first line; empty: none
  int clusterHeartbeatMs = 1000;     ///< how often the node renews its directory entries
  int clusterExpiryMs = 5000;        ///< a node silent this long leaves the directory with its rooms
  int clusterReservationMs = 15000;  ///< a seat held for a player moving here from another node
  int clusterSweepMs = 5000;         ///< how often a node looks for matches of gone nodes to refund
  /// Joins the cluster when one is given (ludo-server sets RedisClusterMember::Join); empty: this
  /// program runs a single server only.
  ClusterJoiner joinCluster;
  /// How long a drain (SIGTERM) lets the running matches end before it refunds the rest: two
  /// hours, three times the longest four-seat match with bots at the real pace (about 40
  /// minutes; docs/OPERATIONS.md).
  int drainSeconds = 7200;
  /// Called once when an operator asks this node to drain (`admin drain NODE`), after the node
  /// stopped taking new tables; ludo-server then drains as on SIGTERM and exits.
  std::function<void()> onDrainAsked;
  /// The outbox's first retry and its bound (the backoff doubles between them).
  int outboxRetryMs = 500;
  int outboxRetryMaxMs = 10000;
};

class LudoServer {
 public:
  explicit LudoServer(ServerOptions options);
  ~LudoServer();
  LudoServer(const LudoServer&) = delete;
  LudoServer& operator=(const LudoServer&) = delete;

  /// Opens the database, loads the secret, listens. False with a message for the user.
  bool Start(std::string& error);
  /// The port it listens on (after Start).
  int port() const;
  /// One heartbeat of the cluster node now (tests drive it; nothing on a single server).
  void ClusterBeat();
  /// One sweep now for the unfinished matches of nodes gone since the sweep before (their stakes
  /// go back); the heartbeat runs one every clusterSweepMs. The number of matches ended.
  int SweepAbandonedMatches();
  /// Drains: takes no new table, tells the players the server is restarting, and lets the
  /// running matches end for up to `limit`; those still running then are refunded. Returns the
  /// number refunded. Stop follows.
  int Drain(std::chrono::milliseconds limit);
  bool Draining() const;
  /// Matches seated here and not over.
  std::size_t RunningMatches() const;
  /// Match results not yet taken by the store.
  std::size_t PendingSettlements() const;
  /// Tells every connection the server shuts down, closes them, and closes the database.
  void Stop();

 private:
  bool JoinCluster(std::string& error);
  /// Not ready from now on, and no new table here: the first step of a drain.
  void StopTakingTables();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::server
