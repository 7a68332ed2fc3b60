#include "server/LudoServer.h"

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "server/ServerAssembly.h"
#include "server/chat/ChatService.h"
#include "server/cluster/ClusterChatRelay.h"
#include "server/cluster/ClusterNode.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/core/PrivateFile.h"
#include "server/core/Secret.h"
#include "server/core/TokenSigner.h"
#include "server/net/AsioScheduler.h"
#include "server/net/NetServer.h"
#include "server/realtime/RealtimeService.h"
#include "server/store/AbandonedMatches.h"
#include "server/store/OpenStore.h"
#include "server/store/Store.h"
#include "server/webroot/WebRoot.h"

namespace ludo::server {

namespace {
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
  std::unique_ptr<ClusterNode> cluster;
  std::unique_ptr<ClusterChatRelay> chatRelay;
  std::unique_ptr<ServerAssembly> services;
  std::unique_ptr<NetServer> net;
  bool running = false;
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
  if (!s.options.cluster.empty() && s.options.nodeId.empty()) {
    error = "give each node of a cluster its own --node-id";
    return false;
  }
  std::string secret;
  if (!ResolveSecret(s.options.secret, s.options.secretFile, s.options.dataDir, secret, error)) return false;
  s.store = OpenStore(db, error);
  if (!s.store) return false;
  // Matches this server refereed when it last stopped without ending them (a crash, kill -9) give
  // their stakes back before anyone plays; "" holds records written before the referee was kept.
  const std::string self = s.options.cluster.empty() ? std::string(kSingleNode) : s.options.nodeId;
  s.abandoned = std::make_unique<AbandonedMatches>(*s.store);
  s.abandoned->AbandonNode(self, WallMs());
  if (s.options.cluster.empty()) s.abandoned->AbandonNode("", WallMs());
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
  net.limitExemptAddresses = s.options.limitExemptAddresses;
  net.clock = clock;
  s.net = std::make_unique<NetServer>(net, s.router);
  if (s.options.referee || !s.options.cluster.empty()) s.scheduler = std::make_unique<AsioScheduler>();

  AssemblySettings settings;
  settings.dataDir = s.options.dataDir;
  settings.idleTimeoutMs = s.options.idleTimeoutMs;
  settings.videoRewardsPerDay = s.options.videoRewardsPerDay;
  settings.identityStandIn = s.options.identityStandIn;
  settings.webRoot = s.options.webRoot;
  if (s.options.eventsPerSecond > 0)
    settings.events.perMember = Rate{double(s.options.eventsPerSecond), 2.0 * s.options.eventsPerSecond};
  settings.clock = clock;
  if (s.options.referee) {
    const double k = s.options.refereeTimeScale > 0 ? s.options.refereeTimeScale : 1.0;
    auto scaled = [k](double ms) { return Scheduler::Millis(static_cast<std::int64_t>(ms / k)); };
    RefereeSettings& rs = settings.referee;
    rs.playerTime = scaled(s.options.playerTimeMs);
    rs.grace = scaled(static_cast<double>(rs.grace.count()));
    rs.startWait = scaled(static_cast<double>(rs.startWait.count()));
    rs.handOver = scaled(static_cast<double>(rs.handOver.count()));
    rs.rollShown = scaled(static_cast<double>(rs.rollShown.count()));
    rs.perSquare = scaled(static_cast<double>(rs.perSquare.count()));
    rs.pauseUnit = scaled(1000.0);
    rs.rejoinGrace = scaled(1000.0 * s.options.rejoinGraceSeconds);
    rs.node = self;
    settings.refereeClock = s.scheduler.get();
  }
  s.services = ServerAssembly::Build(*s.store, *s.signer, s.router, s.net->tasks(), settings, error);
  if (!s.services) return false;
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
  auto redis = RedisAddress::Parse(s.options.cluster);
  if (!redis) {
    error = redis.error().message;
    return false;
  }
  if (!s.options.redisPasswordFile.empty())
    if (auto read = redis->ReadPasswordFile(s.options.redisPasswordFile); !read) {
      error = read.error().message;
      return false;
    }
  ClusterSettings cs;
  cs.redis = *redis;
  cs.nodeId = s.options.nodeId;
  auto address = NodeAddress(s.options.publicUrl, s.options.bind, s.net->port());
  if (!address) {
    error = address.error().message;
    return false;
  }
  cs.address = *address;
  cs.heartbeat = std::chrono::milliseconds(std::max(10, s.options.clusterHeartbeatMs));
  cs.expiry = std::chrono::milliseconds(std::max(s.options.clusterExpiryMs, 2 * s.options.clusterHeartbeatMs));
  cs.reservation = std::chrono::milliseconds(std::max(100, s.options.clusterReservationMs));
  s.cluster = std::make_unique<ClusterNode>(cs, *s.signer, *s.scheduler);
  s.chatRelay = std::make_unique<ClusterChatRelay>(*s.cluster);
  RealtimeService* realtime = &s.services->realtime();
  ChatService* chat = &s.services->chat();
  ClusterChatRelay* relay = s.chatRelay.get();
  const auto sweepEvery = std::chrono::milliseconds(std::max(s.options.clusterSweepMs, s.options.clusterHeartbeatMs));
  s.cluster->OnHeartbeat([this, realtime, chat, relay, sweepEvery, last = std::chrono::steady_clock::now()]() mutable {
    realtime->RefreshDirectory();
    chat->RefreshPresence();
    relay->SweepDeadNodes();
    if (auto now = std::chrono::steady_clock::now(); now - last >= sweepEvery) {
      last = now;
      SweepAbandonedMatches();
    }
  });
  if (auto started = s.cluster->Start(); !started) {
    error = started.error().message;
    return false;
  }
  s.services->realtime().UseDirectory(s.cluster->directory());
  s.services->chat().UseRelay(*s.chatRelay);
  return true;
}

void LudoServer::ClusterBeat() {
  if (impl_->cluster) impl_->cluster->Beat();
}

int LudoServer::SweepAbandonedMatches() {
  Impl& s = *impl_;
  if (!s.cluster || !s.abandoned) return 0;
  ClusterNode* node = s.cluster.get();
  auto isGone = [node](const std::string& id) -> std::optional<bool> {
    // A node that never joined a cluster ("", kSingleNode) has no key and counts as gone.
    auto r = node->redis().Run({"EXISTS", std::string(kClusterPrefix) + "node:" + id});
    if (!r) return std::nullopt;  // Redis away: nobody is taken for dead
    return r->integer == 0;
  };
  return s.abandoned->SweepGoneNodes(s.options.nodeId, isGone, WallMs());
}

int LudoServer::port() const { return impl_->net ? impl_->net->port() : 0; }

void LudoServer::Stop() {
  if (!impl_->running) return;
  impl_->running = false;
  impl_->net->Stop();
  if (impl_->cluster) impl_->cluster->Stop();
  if (impl_->scheduler) impl_->scheduler->Stop();
  impl_->store->Close();
  if (!impl_->options.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(impl_->options.dataDir) / "server.address", ec);
  }
  LogInfo("stopped");
}

}  // namespace ludo::server
