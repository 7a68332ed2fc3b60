#pragma once
// The network front of ludo-server: one listening socket serving HTTP and, on upgrade, WebSocket
// paths. ioThreads event loops share the sockets (a connection stays on one loop, so its handlers
// never run at once); a loop of its own accepts sockets and applies the connection limits, and
// another writes the refusals; a pool of workers runs HTTP handlers and blocking work. The networking
// library stays inside NetServer.cpp.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/net/Connection.h"
#include "server/net/HttpRouter.h"
#include "server/net/RateLimiter.h"
#include "server/net/WorkAdmission.h"

namespace ludo::server {

struct NetOptions {
  std::string bind = "127.0.0.1";
  int port = 0;               ///< 0: the system picks a free port
  int idleTimeoutMs = 20000;  ///< a WebSocket silent this long is closed with cause ClientTimeout
  int workerThreads = 4;
  int ioThreads = 1;  ///< event loops for sockets; services lock their own state
  /// Open sockets (HTTP and WebSocket) at most; past it new ones get a clean 503 and are closed.
  int maxConnections = 20000;
  /// Open sockets of one address at most (429 past it).
  int maxConnectionsPerAddress = 1000;
  /// New sockets of one address (429 with a retry time past it).
  Rate newConnectionsPerAddress{50, 200};
  /// A WebSocket that has not authenticated this long after opening is closed
  /// ("AuthenticationTimeout"), however often it pings.
  int authDeadlineMs = 10000;
  /// Threads of the password-hashing lane and the requests that may wait for them; past that a
  /// hashing request is answered 503 with a retry time at once.
  int hashThreads = 2;
  int hashQueue = 64;
  /// Of the hashing lane's places: at most this many for one address, and the last hashReserved
  /// only for sign-ins of existing accounts from addresses that signed in before.
  int hashPerAddress = 4;
  int hashReserved = 16;
  /// HTTP requests and chat lookups queued or running on the workers at most, and of them at most
  /// workerQueuePerKey for one address, one credential (HTTP) or one account (chat); past it the
  /// answer is Busy at once.
  int workerQueue = 512;
  int workerQueuePerKey = 16;
  /// Test hooks: run on the hashing worker before each hashing task, and on a general worker
  /// before each request or lookup a client asked for (gates that hold the queues full).
  std::function<void()> beforeHashing;
  std::function<void()> beforeWork;
  /// Addresses the per-address limits do not apply to (a load test's own machine, a proxy).
  std::vector<std::string> limitExemptAddresses;
  /// Peers whose X-Forwarded-For header names the player (the cluster's entry): a request through
  /// them counts against the player's address, not theirs. Nobody else's header is believed.
  std::vector<std::string> trustedProxies;
  /// The limits' clock; empty: the steady clock.
  ClockFn clock;
};

class NetServer {
 public:
  NetServer(NetOptions options, const HttpRouter& router);
  ~NetServer();
  NetServer(const NetServer&) = delete;
  NetServer& operator=(const NetServer&) = delete;

  /// Serves a WebSocket service at path (before Start).
  void AddWsService(std::string path, WsService* service);
  /// Binds, listens and starts the threads; false with a message when the address is unusable.
  bool Start(std::string& error);
  /// The bound port (after Start).
  int port() const;
  TaskRunner& tasks();
  /// Tells the services, closes every connection with cause "ServerShutdown", waits (bounded)
  /// for them to finish and joins the threads. Safe to call twice.
  void Stop();

  struct Impl;  ///< public so the sessions in NetServer.cpp can reach it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::server
