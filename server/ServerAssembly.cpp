#include "server/ServerAssembly.h"

#include <boost/json.hpp>
#include <filesystem>

#include "server/backend/BackendApi.h"
#include "server/backend/MatchRecordsApi.h"
#include "server/backend/RecoveryMailer.h"
#include "server/backend/RecoveryThrottle.h"
#include "server/backend/SignInThrottle.h"
#include "server/backend/WalletSettlement.h"
#include "server/chat/ChatService.h"
#include "server/context/ServerContext.h"
#include "server/health/NodeHealth.h"
#include "server/identity/IdentityProvider.h"
#include "server/metrics/MetricsRegistry.h"
#include "server/net/Connection.h"
#include "server/net/HttpRouter.h"
#include "server/settlement/SettlementOutbox.h"
#include "server/store/Store.h"
#include "server/webapi/WebApi.h"
#include "server/webroot/WebRoot.h"

namespace ludo::server {

std::unique_ptr<ServerAssembly> ServerAssembly::Build(Store& store, const TokenSigner& signer, HttpRouter& router,
                                                      TaskRunner& tasks, const AssemblySettings& settings,
                                                      std::string& error) {
  std::unique_ptr<ServerAssembly> s(new ServerAssembly());
  ServiceSettings service;
  service.dataDir = settings.dataDir;
  service.videoRewardsPerDay = settings.videoRewardsPerDay;
  service.storeStandIn = settings.storeStandIn;
  s->context_ = std::make_unique<ServerContext>(store, signer, service);
  if (auto loaded = s->context_->revocations.Load(); !loaded) {
    error = "cannot read the password resets' sign-outs: " + loaded.error().message;
    return nullptr;
  }
  ClockFn clock = settings.clock ? settings.clock : SteadyClock();
  s->signInLimits_ = std::make_unique<SignInThrottle>(SignInLimits{}, clock);
  s->recoveryLimits_ = std::make_unique<RecoveryThrottle>(RecoveryLimits{}, clock);
  s->identities_ = std::make_unique<IdentityProvider>(*s->context_);
  s->mailer_ = std::make_unique<RecoveryMailer>(*s->context_);
  s->backend_ = std::make_unique<BackendApi>(*s->context_, *s->mailer_, *s->identities_);
  s->settlement_ = std::make_unique<WalletSettlement>(store);
  s->context_->settlement = s->settlement_.get();
  s->web_ = std::make_unique<WebApi>(*s->context_);
  s->backend_->UseLimits(*s->signInLimits_, *s->recoveryLimits_);
  s->web_->UseLimits(*s->signInLimits_);
  s->backend_->Register(router);
  s->web_->Register(router);
  if (settings.identityStandIn) s->identities_->Register(router);
  s->mailer_->Register(router);
  s->matchRecords_ = std::make_unique<MatchRecordsApi>(*s->context_);
  s->matchRecords_->Register(router);
  // A reset password ends the account's sign-in delays (they are kept by lower-case e-mail).
  {
    SignInThrottle* limits = s->signInLimits_.get();
    Store* accounts = &store;
    s->mailer_->OnPasswordReset([limits, accounts](const std::string& id) {
      if (auto a = accounts->GetAccount(id); a && a->has_value() && !(*a)->email.empty())
        limits->Cleared(LowerCase((*a)->email));
    });
  }
  if (!settings.webRoot.empty()) {
    if (!std::filesystem::is_regular_file(std::filesystem::path(settings.webRoot) / "ludo.html")) {
      error = "no ludo.html in --web-root " + settings.webRoot + ": build it with scripts/web";
      return nullptr;
    }
    s->webRoot_ = std::make_unique<WebRoot>(settings.webRoot);
    s->webRoot_->Register(router);
  }
  // Readiness: the node takes new players (not draining, its cluster lease held, the database
  // answering); the body says why not. /healthz answers the same, for balancers that ask it.
  s->health_ = std::make_unique<NodeHealth>(clock);
  if (settings.unready) s->health_->AddCheck("node", settings.unready);
  {
    Store* probe = &store;
    auto& roundTrip = metrics::MetricsRegistry::Default().GetHistogram(
        "ludo_database_round_trip_seconds", "Time of one probe of the database (a read of no account)");
    s->health_->AddCheck("database", [probe, &roundTrip]() -> std::string {
      metrics::ScopedTimer timed(roundTrip);
      return probe->GetAccount("") ? std::string() : std::string("database unreachable");
    });
  }
  auto ready = [health = s->health_.get()](const HttpRequest&) {
    NodeHealth::Readiness r = health->Ready();
    return HttpResponse::Json(r.ready ? 200 : 503, boost::json::serialize(boost::json::object{{"status", r.status}}));
  };
  router.Add("/readyz", ready);
  router.Add("/healthz", ready);
  // Liveness: the process serves HTTP (running rooms go on while it is not ready).
  router.Add("/livez", [](const HttpRequest&) { return HttpResponse::Json(200, R"({"status":"serving"})"); });
  router.Add("/metrics", [](const HttpRequest&) {
    return HttpResponse::Of(200, metrics::MetricsRegistry::kContentType, metrics::MetricsRegistry::Default().Render());
  });

  s->realtime_ = std::make_unique<RealtimeService>(signer, settings.idleTimeoutMs, settings.events, clock);
  s->realtime_->UseRevocations(s->context_->revocations);
  s->realtime_->UseSessionLimits(settings.sessions);
  if (settings.refereeClock) {
    RefereeSettings referee = settings.referee;
    if (!referee.runBlocking) {
      TaskRunner* workers = &tasks;
      referee.runBlocking = [workers](std::function<void()> fn) { workers->RunBlocking(std::move(fn)); };
    }
    OutboxSettings outbox = settings.outbox;
    if (outbox.folder.empty() && !settings.dataDir.empty())
      outbox.folder = std::filesystem::path(settings.dataDir) / "outbox";
    if (!outbox.runBlocking) outbox.runBlocking = referee.runBlocking;
    s->outbox_ = std::make_unique<SettlementOutbox>(*s->settlement_, *settings.refereeClock, outbox);
    referee.outbox = s->outbox_.get();
    s->realtime_->EnableReferee(*settings.refereeClock, *s->settlement_, &store, referee);
  }
  ChatLimits chat;
  chat.socketsPerAccount = settings.sessions.socketsPerAccount;
  chat.clock = clock;
  s->chat_ = std::make_unique<ChatService>(*s->context_, *s->identities_, tasks, settings.idleTimeoutMs, chat);
  RealtimeService* rooms = s->realtime_.get();
  s->chat_->UseRooms(
      [rooms](const std::string& room, const std::string& sender) { return rooms->PrivateRoomTerms(room, sender); });
  ChatService* chatService = s->chat_.get();
  s->backend_->OnFriendsChanged(
      [chatService](const std::string& a, const std::string& b) { chatService->FriendsChanged(a, b); });
  // The figures read at each scrape of /metrics.
  {
    auto& registry = metrics::MetricsRegistry::Default();
    RealtimeService* realtime = rooms;
    s->samplings_.push_back(registry.Sample("ludo_connections", "Open realtime connections", {},
                                            [realtime] { return double(realtime->ConnectionCount()); }));
    const std::pair<const char*, std::size_t RealtimeService::RoomCounts::*> states[] = {
        {"waiting", &RealtimeService::RoomCounts::waiting},
        {"playing", &RealtimeService::RoomCounts::playing},
        {"over", &RealtimeService::RoomCounts::over}};
    for (const auto& [state, field] : states)
      s->samplings_.push_back(registry.Sample("ludo_rooms", "Rooms of this node by state", {{"state", state}},
                                              [realtime, f = field] { return double(realtime->CountRooms().*f); }));
    if (SettlementOutbox* outbox = s->outbox_.get())
      s->samplings_.push_back(registry.Sample("ludo_settlement_outbox_depth",
                                              "Match results waiting in the outbox for the store to take them", {},
                                              [outbox] { return double(outbox->Pending()); }));
  }
  // A password reset closes the account's open connections too.
  s->context_->revocations.OnEnded([realtime = s->realtime_.get(), chat = s->chat_.get()](const std::string& account) {
    realtime->EndSessionsOf(account);
    chat->EndSessionsOf(account);
  });
  return s;
}

ServerAssembly::~ServerAssembly() {
  // The realtime and chat services go before the context that would call them.
  if (context_) context_->revocations.OnEnded(nullptr);
}

MatchSettlement& ServerAssembly::settlement() { return *settlement_; }

SessionRevocations& ServerAssembly::revocations() { return context_->revocations; }

void ServerAssembly::SetBaseUrl(const std::string& url) { context_->SetBaseUrl(url); }

void ServerAssembly::OnShutdown() {
  realtime_->OnShutdown();
  chat_->OnShutdown();
}

}  // namespace ludo::server
