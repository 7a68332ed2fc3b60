#include "server/LudoServer.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "server/ServerAssembly.h"
#include "server/chat/ChatService.h"
#include "server/context/SessionRevocations.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/core/PrivateFile.h"
#include "server/core/Secret.h"
#include "server/core/TokenSigner.h"
#include "server/health/NodeHealth.h"
#include "server/net/AsioScheduler.h"
#include "server/net/LoopTimers.h"
#include "server/net/NetServer.h"
#include "server/realtime/RealtimeService.h"
#include "server/settlement/SettlementOutbox.h"
#include "server/store/AbandonedMatches.h"
#include "server/store/OpenStore.h"
#include "server/store/Store.h"
#include "server/webroot/WebRoot.h"

namespace ludo::server {

namespace {
// Wall time, because abandoned matches come from earlier runs and a steady clock's readings cannot
// be compared across restarts.
std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

struct LudoServer::Impl {
  ServerOptions options;
  // Declared in dependency order: the network goes first on destruction, the store last.
  std::unique_ptr<Store> store;
  std::unique_ptr<AbandonedMatches> abandoned;
  std::unique_ptr<TokenSigner> signer;
  HttpRouter router;
  std::unique_ptr<AsioScheduler> scheduler;
  std::unique_ptr<ClusterMember> cluster;
  std::unique_ptr<ServerAssembly> services;
  std::unique_ptr<NetServer> net;
  bool running = false;
  std::mutex readyMutex;  ///< guards draining and leaseLost
  bool draining = false;
  bool leaseLost = false;
};

LudoServer::LudoServer(ServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

LudoServer::~LudoServer() { Stop(); }

bool LudoServer::Start(std::string& error) {
  Impl& s = *impl_;
  SetQuietLog(s.options.quiet);
  if (!InitCrypto()) {
    error = "the crypto library could not start";
    return false;
  }
  std::string db = s.options.db;
  if (db.empty()) {
    if (s.options.dataDir.empty()) {
      error = "give --db or --data-dir";
      return false;
    }
    db = "sqlite:" + (std::filesystem::path(s.options.dataDir) / "ludo.db").string();
  }
  if (s.options.dataDir.empty() && db.rfind("sqlite:", 0) == 0) {
    // The database's folder keeps the secret and the outbox unless told otherwise.
    s.options.dataDir = std::filesystem::path(db.substr(7)).parent_path().string();
    if (s.options.dataDir.empty()) s.options.dataDir = ".";
  }
  if (!s.options.webRoot.empty()) {
    // Checked before anything is created: a secret written there would be served to anyone.
    const std::pair<std::string, std::string> kept[] = {
        {"the data directory", s.options.dataDir},
        {"the database", db.rfind("sqlite:", 0) == 0 ? db.substr(7) : std::string()},
        {"the secret file", s.options.secretFile}};
    for (const auto& [what, path] : kept)
      if (!path.empty() && WebRoot::Contains(s.options.webRoot, path)) {
        error = what + " " + path + " lies inside --web-root " + s.options.webRoot +
                ", which would serve it to anyone: keep the server's files apart from the page's";
        return false;
      }
  }
  if (!s.options.dataDir.empty() && !MakePrivateFolder(s.options.dataDir, error)) return false;
  if (s.options.identityStandIn && !IsLoopback(s.options.bind) && !s.options.identityStandInBeyondLoopback) {
    error =
        "the identity stand-in gives every test identity's account to whoever holds its secret, so it serves "
        "on a loopback address only; bind to 127.0.0.1, leave out --identity-stand-in, or add "
        "--identity-stand-in-beyond-loopback to insist";
    return false;
  }
  if (!s.options.cluster.empty() && db.rfind("postgresql://", 0) != 0 && db.rfind("postgres://", 0) != 0) {
    error =
        "the nodes of a cluster share one PostgreSQL database: give --db postgresql://... with --cluster (SQLite "
        "is for a single server)";
    return false;
  }
  if (!s.options.cluster.empty() && !s.options.joinCluster) {
    error = "this program runs a single server: leave out --cluster, or run ludo-server to join a cluster";
    return false;
  }
  if (!s.options.cluster.empty() && s.options.nodeId.empty()) {
    error = "give each node of a cluster its own --node-id";
    return false;
  }
  std::string secret;
  if (!ResolveSecret(s.options.secret, s.options.secretFile, s.options.dataDir, secret, error)) return false;
  s.store = OpenStore(db, error);
  if (!s.store) return false;
  const std::string self = s.options.cluster.empty() ? std::string(kSingleNode) : s.options.nodeId;
  s.abandoned = std::make_unique<AbandonedMatches>(*s.store);
  s.signer = std::make_unique<TokenSigner>(secret);
  ClockFn clock = s.options.clock ? ClockFn(s.options.clock) : SteadyClock();

  NetOptions net;
  net.bind = s.options.bind;
  net.port = s.options.port;
  net.idleTimeoutMs = s.options.idleTimeoutMs;
  net.workerThreads = s.options.workerThreads;
  net.ioThreads = s.options.ioThreads;
  if (s.options.maxConnections > 0) net.maxConnections = s.options.maxConnections;
  if (s.options.maxConnectionsPerAddress > 0) net.maxConnectionsPerAddress = s.options.maxConnectionsPerAddress;
  if (s.options.authDeadlineMs > 0) net.authDeadlineMs = s.options.authDeadlineMs;
  if (s.options.hashThreads > 0) net.hashThreads = s.options.hashThreads;
  if (s.options.hashQueue > 0) {
    net.hashQueue = s.options.hashQueue;
    net.hashReserved = std::min(net.hashReserved, s.options.hashQueue / 4);
  }
  if (s.options.workerQueue > 0) net.workerQueue = s.options.workerQueue;
  if (s.options.workerQueuePerKey > 0) net.workerQueuePerKey = s.options.workerQueuePerKey;
  net.beforeHashing = s.options.beforeHashing;
  net.beforeWork = s.options.beforeWork;
  net.limitExemptAddresses = s.options.limitExemptAddresses;
  net.trustedProxies = s.options.trustedProxies;
  net.clock = clock;
  s.net = std::make_unique<NetServer>(net, s.router);
  if (s.options.referee || !s.options.cluster.empty()) s.scheduler = std::make_unique<AsioScheduler>();

  AssemblySettings settings;
  settings.dataDir = s.options.dataDir;
  settings.idleTimeoutMs = s.options.idleTimeoutMs;
  settings.videoRewardsPerDay = s.options.videoRewardsPerDay;
  settings.identityStandIn = s.options.identityStandIn;
  settings.storeStandIn = s.options.storeStandIn;
  settings.webRoot = s.options.webRoot;
  if (s.options.eventsPerSecond > 0)
    settings.events.perMember = Rate{double(s.options.eventsPerSecond), 2.0 * s.options.eventsPerSecond};
  settings.clock = clock;
  if (s.options.socketsPerAccount > 0) settings.sessions.socketsPerAccount = s.options.socketsPerAccount;
  if (s.options.referee) {
    const double k = s.options.refereeTimeScale > 0 ? s.options.refereeTimeScale : 1.0;
    auto scaled = [k](double ms) { return Scheduler::Millis(static_cast<std::int64_t>(ms / k)); };
    RefereeSettings& rs = settings.referee;
    rs.playerTime = scaled(s.options.playerTimeMs);
    rs.grace = scaled(static_cast<double>(rs.grace.count()));
    rs.startWait = scaled(static_cast<double>(rs.startWait.count()));
    rs.botFillPause = scaled(static_cast<double>(rs.botFillPause.count()));
    rs.handOver = scaled(static_cast<double>(rs.handOver.count()));
    rs.rollShown = scaled(static_cast<double>(rs.rollShown.count()));
    rs.perSquare = scaled(static_cast<double>(rs.perSquare.count()));
    rs.pauseUnit = scaled(1000.0);
    rs.rejoinGrace = scaled(1000.0 * s.options.rejoinGraceSeconds);
    rs.idleTurns = s.options.idleTurns;
    rs.node = self;
    // A match's clocks run on the network loop of its room, not on the scheduler's thread.
    rs.timers = LoopTimerSource(*s.scheduler);
    settings.refereeClock = s.scheduler.get();
  }
  settings.outbox.firstRetry = std::chrono::milliseconds(std::max(1, s.options.outboxRetryMs));
  settings.outbox.maxRetry = std::chrono::milliseconds(std::max(s.options.outboxRetryMs, s.options.outboxRetryMaxMs));
  settings.unready = [impl = impl_.get()] {
    std::lock_guard lock(impl->readyMutex);
    return impl->draining    ? std::string("draining")
           : impl->leaseLost ? std::string("lost the cluster lease: taking a new one")
                             : std::string();
  };
  s.services = ServerAssembly::Build(*s.store, *s.signer, s.router, s.net->tasks(), settings, error);
  if (!s.services) return false;
  if (s.options.storeStandIn) LogWarning("the store stand-in is on: anyone signed in gets coins for nothing");
  // Before anyone plays: the results a previous run kept and the store had not taken are applied,
  // then the matches it refereed and left open (a crash, kill -9) give their stakes back; "" holds
  // records written before the referee was kept.
  std::set<std::string> keptResults;
  if (SettlementOutbox* outbox = s.services->outbox()) {
    int applied = outbox->ApplyPending();
    if (applied > 0) LogInfo(std::to_string(applied) + " match results kept by the last run applied");
    for (auto& id : outbox->PendingMatches()) keptResults.insert(id);
  }
  auto kept = [&keptResults](const std::string& id) { return keptResults.contains(id); };
  s.abandoned->AbandonNode(self, WallMs(), kept);
  if (s.options.cluster.empty()) s.abandoned->AbandonNode("", WallMs(), kept);
  if (s.options.identityStandIn)
    LogWarning("the identity stand-in is on: test identities sign in with their secrets from identities.json");
  s.net->AddWsService(std::string(protocol::realtime::kPath), &s.services->realtime());
  s.net->AddWsService(std::string(protocol::chat::kPath), &s.services->chat());
  if (!s.net->Start(error)) return false;
  s.services->SetBaseUrl(!s.options.publicUrl.empty()
                             ? s.options.publicUrl
                             : "http://" + s.options.bind + ":" + std::to_string(s.net->port()));
  if (!s.options.cluster.empty() && !JoinCluster(error)) {
    s.net->Stop();
    return false;
  }
  s.running = true;
  if (!s.options.dataDir.empty()) {
    // Lets a second game on this machine find the running server (see docs/OPERATIONS.md).
    std::string unwritten;
    if (!WritePrivateFile(std::filesystem::path(s.options.dataDir) / "server.address",
                          s.options.bind + ":" + std::to_string(s.net->port()) + "\n", unwritten))
      LogWarning(unwritten);
  }
  LogInfo("started on " + s.options.bind + ":" + std::to_string(s.net->port()));
  return true;
}

bool LudoServer::JoinCluster(std::string& error) {
  Impl& s = *impl_;
  ClusterJoin join;
  join.cluster = s.options.cluster;
  join.nodeId = s.options.nodeId;
  join.redisPasswordFile = s.options.redisPasswordFile;
  join.publicUrl = s.options.publicUrl;
  join.bind = s.options.bind;
  join.port = s.net->port();
  join.heartbeat = std::chrono::milliseconds(std::max(10, s.options.clusterHeartbeatMs));
  join.expiry = std::chrono::milliseconds(std::max(s.options.clusterExpiryMs, 2 * s.options.clusterHeartbeatMs));
  join.reservation = std::chrono::milliseconds(std::max(100, s.options.clusterReservationMs));
  s.cluster = s.options.joinCluster(join, *s.signer, *s.scheduler, error);
  if (!s.cluster) return false;
  s.cluster->OnLease([this, realtime = &s.services->realtime()](std::int64_t epoch) {
    Impl& i = *impl_;
    if (epoch > 0) {
      realtime->SetEpoch(epoch);
      bool wasLost;
      {
        std::lock_guard lock(i.readyMutex);
        wasLost = i.leaseLost;
        i.leaseLost = false;
      }
      if (wasLost && !Draining()) realtime->AcceptNewTables();
      // Resets the other nodes announced while this one was cut off: read them from the store.
      if (wasLost)
        if (auto read = i.services->revocations().Load(); !read)
          LogWarning("cluster: cannot read the password resets made meanwhile: " + read.error().message);
      return;
    }
    {
      std::lock_guard lock(i.readyMutex);
      i.leaseLost = true;
    }
    realtime->RefuseNewTables(
        "this server lost its connection to the cluster and takes no new table now: try again "
        "to be seated on another",
        "");
    int stopped = realtime->StopRunningMatches(
        "its node lost the cluster lease",
        "This table's server lost its connection to the cluster; the stakes are being returned");
    if (stopped > 0) LogWarning("cluster: " + std::to_string(stopped) + " matches stopped with the lease");
  });
  RealtimeService* realtime = &s.services->realtime();
  ChatService* chat = &s.services->chat();
  ClusterMember* member = s.cluster.get();
  const auto sweepEvery = std::chrono::milliseconds(std::max(s.options.clusterSweepMs, s.options.clusterHeartbeatMs));
  s.cluster->OnHeartbeat([this, realtime, chat, member, sweepEvery, last = std::chrono::steady_clock::now()]() mutable {
    if (!Draining() && member->DrainAsked()) {
      LogInfo("cluster: an operator asked this node to drain");
      StopTakingTables();
      if (impl_->options.onDrainAsked) impl_->options.onDrainAsked();
    }
    realtime->RefreshDirectory();
    chat->RefreshPresence();
    member->SweepDeadNodes();
    if (auto now = std::chrono::steady_clock::now(); now - last >= sweepEvery) {
      last = now;
      SweepAbandonedMatches();
    }
  });
  // A password reset is seen on every node: its tokens are refused and its connections end there.
  SessionRevocations* revocations = &s.services->revocations();
  s.cluster->OnSessionsEnded([revocations](const std::string& account, std::int64_t cutoffMs) {
    revocations->EndedElsewhere(account, cutoffMs);
  });
  revocations->OnEndedHere([member](const std::string& account, std::int64_t cutoffMs) {
    if (auto sent = member->AnnounceSessionsEnded(account, cutoffMs); !sent)
      LogWarning("cluster: a password reset of " + account +
                 " did not reach the other nodes (they see it when they next read the store): " + sent.error().message);
  });
  if (auto started = s.cluster->Start(); !started) {
    error = started.error().message;
    return false;
  }
  // Readiness asks Redis too: a node cut from it takes no new players (its rooms play on).
  s.services->health().AddCheck("redis", [member, self = s.options.nodeId]() -> std::string {
    std::optional<bool> gone = member->NodeGone(self);
    if (!gone) return "redis unreachable";
    return *gone ? "cluster lease not held" : "";
  });
  s.services->realtime().UseDirectory(s.cluster->directory());
  s.services->chat().UseRelay(s.cluster->relay());
  return true;
}

void LudoServer::ClusterBeat() {
  if (impl_->cluster) impl_->cluster->Beat();
}

int LudoServer::SweepAbandonedMatches() {
  Impl& s = *impl_;
  if (!s.cluster || !s.abandoned) return 0;
  ClusterMember* node = s.cluster.get();
  auto isGone = [node](const std::string& id) {
    // A node whose lease is gone (or that never joined a cluster: "", kSingleNode) counts as gone;
    // with the cluster away nobody is taken for dead.
    return node->NodeGone(id);
  };
  Store* store = s.store.get();
  auto fence = [node, store](const std::string& id) {
    // Every epoch the gone node has taken is fenced before its matches are refunded, so a result
    // it still sends is refused; its next run takes a higher one.
    auto epoch = node->LastEpoch(id);
    if (!epoch) return false;
    if (auto fenced = store->FenceNode(id, *epoch + 1); !fenced) {
      LogWarning("cluster: node " + id + " could not be fenced (" + fenced.error().message + "); its matches wait");
      return false;
    }
    return true;
  };
  int ended = s.abandoned->SweepGoneNodes(s.options.nodeId, isGone, WallMs(), fence);
  // This node's own matches that no one plays here any more and whose result is not on its way
  // (a refund that failed when the node stopped them) give their stakes back too.
  RealtimeService* realtime = &s.services->realtime();
  SettlementOutbox* outbox = s.services->outbox();
  auto kept = [realtime, outbox](const std::string& id) {
    if (realtime->InPlay(id)) return true;
    if (outbox == nullptr) return false;
    auto pending = outbox->PendingMatches();
    return std::find(pending.begin(), pending.end(), id) != pending.end();
  };
  return ended + s.abandoned->AbandonNode(s.options.nodeId, WallMs(), kept);
}

int LudoServer::Drain(std::chrono::milliseconds limit) {
  Impl& s = *impl_;
  if (!s.running) return 0;
  StopTakingTables();
  RealtimeService& realtime = s.services->realtime();
  LogInfo("draining: " + std::to_string(realtime.RunningMatches()) + " matches running, waiting up to " +
          std::to_string(limit.count() / 1000) + " s for them to end");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (realtime.RunningMatches() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int stopped = realtime.StopRunningMatches("the server's drain limit passed before the match ended",
                                            "This server is restarting and your match ran past its limit: "
                                            "the stakes are being returned");
  if (stopped > 0) LogInfo("drain limit reached: " + std::to_string(stopped) + " matches refunded");
  // The refunds just asked for (and the results just handed over) get their first try and their
  // players are told before the connections close (bounded: what the store has not taken stays in
  // the outbox for the next start, and the start refunds what is still seated).
  const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((PendingSettlements() > 0 || realtime.RunningMatches() > 0) && std::chrono::steady_clock::now() < settleBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return stopped;
}

void LudoServer::StopTakingTables() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.readyMutex);
    if (s.draining) return;
    s.draining = true;
  }
  s.services->realtime().RefuseNewTables(
      "this server is restarting and takes no new table: try again to be seated on another",
      "This server is restarting: your match will finish first");
}

bool LudoServer::Draining() const {
  std::lock_guard lock(impl_->readyMutex);
  return impl_->draining;
}

std::size_t LudoServer::RunningMatches() const {
  return impl_->services ? impl_->services->realtime().RunningMatches() : 0;
}

std::size_t LudoServer::PendingSettlements() const {
  SettlementOutbox* outbox = impl_->services ? impl_->services->outbox() : nullptr;
  return outbox ? outbox->Pending() : 0;
}

// Gives 0 until Start has built the network.
int LudoServer::port() const { return impl_->net ? impl_->net->port() : 0; }

void LudoServer::Stop() {
  if (!impl_->running) return;
  impl_->running = false;
  impl_->net->Stop();
  if (impl_->cluster) {
    impl_->services->revocations().OnEndedHere(nullptr);
    impl_->cluster->Stop();
  }
  if (impl_->scheduler) impl_->scheduler->Stop();
  impl_->store->Close();
  if (!impl_->options.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(impl_->options.dataDir) / "server.address", ec);
  }
  LogInfo("stopped");
}

}  // namespace ludo::server
