// ludo-server: every online service of the game in one process.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "server/LudoServer.h"
#include "server/admin/AdminCommands.h"
#include "server/cluster/DrainCommand.h"
#include "server/cluster/RedisClusterMember.h"
#include "server/store/postgres/PostgresStore.h"

namespace {

int Usage() {
  std::cerr << "usage: ludo-server --port P --db sqlite:PATH|postgresql://... [--data-dir DIR] [--bind ADDR]\n"
               "                   [--secret-file FILE] [--public-url URL] [--idle-timeout-ms N] [--workers N] "
               "[--io-threads N] [--video-rewards-per-day N] [--quiet]\n"
               "                   [--web-root DIR (the game for the browser, served at /)]\n"
               "                   [--player-time-ms N] [--referee-time-scale K] [--no-referee]\n"
               "                   [--rejoin-grace-seconds N] [--idle-turns N] [--drain-seconds N]\n"
               "                   [--outbox-retry-ms N] [--outbox-retry-max-ms N]\n"
               "                   [--cluster redis://HOST:PORT --node-id ID [--public-url http://HOST:PORT]\n"
               "                    [--redis-password-file PATH (the password, or \"USER PASSWORD\")]\n"
               "                    [--cluster-heartbeat-ms N] [--cluster-expiry-ms N] [--cluster-sweep-ms N] (with "
               "--db postgresql://...)]\n"
               "                   [--identity-stand-in [--identity-stand-in-beyond-loopback]] [--store-stand-in]\n"
               "                   [--max-connections N] [--max-connections-per-address N] [--auth-deadline-ms N]\n"
               "                   [--hash-threads N] [--hash-queue N] [--worker-queue N] [--worker-queue-per-key N]\n"
               "                   [--sockets-per-account N] [--address-limit-exempt ADDR]...\n"
               "       ludo-server admin redemptions list|approve ID|reject ID --db DB\n"
               "       ludo-server admin users find NAME --db DB\n"
               "       ludo-server admin matches list|show ID --db DB\n"
               "       ludo-server admin ledger show ACCOUNT|check --db DB\n"
               "       ludo-server admin coins adjust ACCOUNT AMOUNT REASON --db DB\n"
               "       ludo-server admin drain NODE --cluster redis://HOST:PORT [--redis-password-file FILE]\n";
  return 2;
}

// True only when stoi uses up the whole text: "80x" stops after 2 of 3 characters and fails, while
// "" and "99999999999" make stoi throw, which is caught here.
bool ParseInt(const std::string& text, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // This program opens PostgreSQL stores and joins clusters; the game's built-in server does neither.
  ludo::server::RegisterPostgresStore();
  if (args.size() >= 2 && args[0] == "admin" && args[1] == "drain")
    return ludo::server::RunDrainCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "admin") return ludo::server::RunAdminCommand({args.begin() + 1, args.end()});

  ludo::server::ServerOptions options;
  options.joinCluster = ludo::server::RedisClusterMember::Join;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--port" && value(v) && ParseInt(v, options.port)) continue;
    if (a == "--db" && value(options.db)) continue;
    if (a == "--data-dir" && value(options.dataDir)) continue;
    if (a == "--bind" && value(options.bind)) continue;
    if (a == "--secret-file" && value(options.secretFile)) continue;
    if (a == "--public-url" && value(options.publicUrl)) continue;
    if (a == "--web-root" && value(options.webRoot)) continue;
    if (a == "--idle-timeout-ms" && value(v) && ParseInt(v, options.idleTimeoutMs) && options.idleTimeoutMs > 0)
      continue;
    if (a == "--workers" && value(v) && ParseInt(v, options.workerThreads) && options.workerThreads > 0) continue;
    if (a == "--io-threads" && value(v) && ParseInt(v, options.ioThreads) && options.ioThreads > 0 &&
        options.ioThreads <= 64)
      continue;
    if (a == "--no-referee") {
      options.referee = false;  // rooms only relay events (for comparing the referee's cost)
      continue;
    }
    if (a == "--referee-time-scale" && value(v)) {
      try {
        options.refereeTimeScale = std::stod(v);
      } catch (...) {
        options.refereeTimeScale = 0;
      }
      if (options.refereeTimeScale > 0) continue;
    }
    if (a == "--player-time-ms" && value(v) && ParseInt(v, options.playerTimeMs) && options.playerTimeMs > 0) continue;
    if (a == "--rejoin-grace-seconds" && value(v) && ParseInt(v, options.rejoinGraceSeconds) &&
        options.rejoinGraceSeconds >= 0 && options.rejoinGraceSeconds <= 3600)
      continue;
    if (a == "--idle-turns" && value(v) && ParseInt(v, options.idleTurns) && options.idleTurns >= 0 &&
        options.idleTurns <= 100)
      continue;
    if (a == "--drain-seconds" && value(v) && ParseInt(v, options.drainSeconds) && options.drainSeconds >= 0) continue;
    if (a == "--outbox-retry-ms" && value(v) && ParseInt(v, options.outboxRetryMs) && options.outboxRetryMs > 0)
      continue;
    if (a == "--outbox-retry-max-ms" && value(v) && ParseInt(v, options.outboxRetryMaxMs) &&
        options.outboxRetryMaxMs > 0)
      continue;
    if (a == "--cluster" && value(options.cluster)) continue;
    if (a == "--redis-password-file" && value(options.redisPasswordFile) && !options.redisPasswordFile.empty())
      continue;
    if (a == "--node-id" && value(options.nodeId) && !options.nodeId.empty()) continue;
    if (a == "--cluster-heartbeat-ms" && value(v) && ParseInt(v, options.clusterHeartbeatMs) &&
        options.clusterHeartbeatMs > 0)
      continue;
    if (a == "--cluster-expiry-ms" && value(v) && ParseInt(v, options.clusterExpiryMs) && options.clusterExpiryMs > 0)
      continue;
    if (a == "--cluster-sweep-ms" && value(v) && ParseInt(v, options.clusterSweepMs) && options.clusterSweepMs > 0)
      continue;
    if (a == "--max-connections" && value(v) && ParseInt(v, options.maxConnections) && options.maxConnections > 0)
      continue;
    if (a == "--max-connections-per-address" && value(v) && ParseInt(v, options.maxConnectionsPerAddress) &&
        options.maxConnectionsPerAddress > 0)
      continue;
    if (a == "--auth-deadline-ms" && value(v) && ParseInt(v, options.authDeadlineMs) && options.authDeadlineMs > 0)
      continue;
    if (a == "--hash-threads" && value(v) && ParseInt(v, options.hashThreads) && options.hashThreads > 0 &&
        options.hashThreads <= 64)
      continue;
    if (a == "--hash-queue" && value(v) && ParseInt(v, options.hashQueue) && options.hashQueue > 0) continue;
    if (a == "--worker-queue" && value(v) && ParseInt(v, options.workerQueue) && options.workerQueue > 0) continue;
    if (a == "--worker-queue-per-key" && value(v) && ParseInt(v, options.workerQueuePerKey) &&
        options.workerQueuePerKey > 0)
      continue;
    if (a == "--sockets-per-account" && value(v) && ParseInt(v, options.socketsPerAccount) &&
        options.socketsPerAccount > 0)
      continue;
    if (a == "--address-limit-exempt" && value(v)) {
      options.limitExemptAddresses.push_back(v);
      continue;
    }
    if (a == "--identity-stand-in") {
      options.identityStandIn = true;
      continue;
    }
    if (a == "--store-stand-in") {
      options.storeStandIn = true;
      continue;
    }
    if (a == "--identity-stand-in-beyond-loopback") {
      options.identityStandInBeyondLoopback = true;
      continue;
    }
    if (a == "--video-rewards-per-day" && value(v) && ParseInt(v, options.videoRewardsPerDay) &&
        options.videoRewardsPerDay >= 0)
      continue;
    if (a == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    std::cerr << "ludo-server: bad argument '" << a << "'\n";
    return Usage();
  }
  if (options.db.empty() && options.dataDir.empty()) {
    std::cerr << "ludo-server: give --db (and optionally --data-dir)\n";
    return Usage();
  }

  // Handle SIGTERM and SIGINT synchronously on this thread; the server threads never see them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection is a descriptor: take all the system allows this process.
  rlimit fds{};
  if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur < fds.rlim_max) {
    fds.rlim_cur = fds.rlim_max;
    setrlimit(RLIMIT_NOFILE, &fds);
  }

  // A drain an operator asks for through the cluster goes the way of SIGTERM's below.
  options.onDrainAsked = [] { kill(getpid(), SIGTERM); };
  ludo::server::LudoServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "ludo-server: " << error << "\n";
    return 1;
  }
  std::printf("listening on %s:%d\n", options.bind.c_str(), server.port());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  if (sig == SIGTERM) {
    // A stop asked for by the system (a deploy, a restart): the matches end first.
    std::cerr << "ludo-server: draining (up to " << options.drainSeconds << " s)\n";
    server.Drain(std::chrono::seconds(options.drainSeconds));
  }
  std::cerr << "ludo-server: shutting down\n";
  server.Stop();
  return 0;
}
