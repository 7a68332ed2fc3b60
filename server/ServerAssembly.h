#pragma once
// The services of one server wired together over an open store: the backend, the web backend, the
// sign-in stand-in, the recovery mails, the sign-in limits, the wallet's settlement, the realtime
// rooms (refereed or not) and chat, with their HTTP routes on one router. LudoServer serves them
// over sockets; the in-process tests reach the same assembly through its seams, so both run one
// wiring.
#include <memory>
#include <string>
#include <vector>

#include "server/metrics/MetricsRegistry.h"
#include "server/net/RateLimiter.h"
#include "server/realtime/RealtimeService.h"
#include "server/referee/Referee.h"

namespace ludo::server {

class Store;
class TokenSigner;
class ServerContext;
class SessionRevocations;
class IdentityProvider;
class RecoveryMailer;
class SignInThrottle;
class RecoveryThrottle;
class BackendApi;
class MatchRecordsApi;
class WalletSettlement;
class SettlementOutbox;
class WebApi;
class WebRoot;
class ChatService;
class HttpRouter;
class TaskRunner;
class Scheduler;
class NodeHealth;

/// What the assembled services are told (the server's options that reach them).
struct AssemblySettings {
  std::string dataDir;        ///< outbox, identities.json, pictures
  int idleTimeoutMs = 20000;  ///< told to clients; a WebSocket silent this long is dropped
  int videoRewardsPerDay = 10;
  /// Routes the social sign-in stand-in (a test and demo aid).
  bool identityStandIn = false;
  /// Serves the store stand-in's purchases and receipts (coins for nothing: a test and demo aid).
  bool storeStandIn = false;
  /// Folder of the game built for the browser, served at /; empty: none.
  std::string webRoot;
  EventLimits events;
  /// Open realtime and chat connections of one account, and the resyncs of one seat.
  SessionLimits sessions;
  /// The limits' clock; empty: the steady clock.
  ClockFn clock;
  /// Referees every match room on this scheduler when set (its results settle in the wallet).
  Scheduler* refereeClock = nullptr;
  /// The referee's clocks; database work goes to the worker tasks unless `runBlocking` is set.
  RefereeSettings referee;
  /// The results' outbox (with a referee): its folder is DATA/outbox unless set; its tries run on
  /// the worker tasks unless `runBlocking` is set.
  OutboxSettings outbox;
  /// Why this server takes no new table now ("draining", a lost cluster lease); empty: ready.
  /// /readyz (and /healthz) answer 503 with it.
  std::function<std::string()> unready;
};

class ServerAssembly {
 public:
  /// Builds the services over `store`, signs with `signer`, adds the HTTP routes to `router` and
  /// gives background work to `tasks`; all four must outlive the assembly. Null, with `error`
  /// saying what to mend, when a piece cannot start.
  static std::unique_ptr<ServerAssembly> Build(Store& store, const TokenSigner& signer, HttpRouter& router,
                                               TaskRunner& tasks, const AssemblySettings& settings, std::string& error);
  ~ServerAssembly();
  ServerAssembly(const ServerAssembly&) = delete;
  ServerAssembly& operator=(const ServerAssembly&) = delete;

  /// Sets the address in mailed links and picture URLs (known once the server listens).
  void SetBaseUrl(const std::string& url);
  RealtimeService& realtime() { return *realtime_; }
  ChatService& chat() { return *chat_; }
  /// The password resets' sign-outs (a cluster tells its other nodes of them).
  SessionRevocations& revocations();
  /// The results on their way to the store (null without a referee).
  SettlementOutbox* outbox() { return outbox_.get(); }
  MatchSettlement& settlement();
  /// What /readyz answers; a cluster node adds its Redis check.
  NodeHealth& health() { return *health_; }
  /// The server stops: the rooms and chat are told before their connections close.
  void OnShutdown();

 private:
  ServerAssembly() = default;
  // Declared in dependency order: the rooms and chat go first on destruction.
  std::unique_ptr<NodeHealth> health_;
  std::unique_ptr<ServerContext> context_;
  std::unique_ptr<IdentityProvider> identities_;
  std::unique_ptr<RecoveryMailer> mailer_;
  std::unique_ptr<SignInThrottle> signInLimits_;
  std::unique_ptr<RecoveryThrottle> recoveryLimits_;
  std::unique_ptr<BackendApi> backend_;
  std::unique_ptr<MatchRecordsApi> matchRecords_;
  std::unique_ptr<WalletSettlement> settlement_;
  std::unique_ptr<SettlementOutbox> outbox_;
  std::unique_ptr<WebApi> web_;
  std::unique_ptr<WebRoot> webRoot_;
  std::unique_ptr<RealtimeService> realtime_;
  std::unique_ptr<ChatService> chat_;
  std::vector<metrics::Sampling> samplings_;  ///< last: they read the services above
};

}  // namespace ludo::server
