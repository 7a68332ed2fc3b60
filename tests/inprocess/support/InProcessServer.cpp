#include "tests/inprocess/support/InProcessServer.h"

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "server/backend/BackendApi.h"
#include "server/backend/RecoveryMailer.h"
#include "server/chat/ChatService.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/core/ServerContext.h"
#include "server/core/TokenSigner.h"
#include "server/identity/IdentityProvider.h"
#include "server/realtime/RealtimeService.h"
#include "server/backend/WalletSettlement.h"
#include "server/store/OpenStore.h"
#include "server/webapi/WebApi.h"

namespace ludo::inprocess {

using Millis = server::Scheduler::Millis;

/// Worker and network tasks both run on the test's thread, at the current virtual time.
class InProcessServer::ClockTasks final : public server::TaskRunner {
 public:
  explicit ClockTasks(server::ManualScheduler& clock) : clock_(clock) {}
  void RunBlocking(std::function<void()> fn) override { clock_.After(Millis(0), std::move(fn)); }
  void PostToNet(std::function<void()> fn) override { clock_.After(Millis(0), std::move(fn)); }

 private:
  server::ManualScheduler& clock_;
};

InProcessServer::InProcessServer(server::ManualScheduler& clock, std::filesystem::path dataDir, Options options)
    : clock_(clock), dataDir_(std::move(dataDir)), options_(options), tasks_(std::make_unique<ClockTasks>(clock)) {}

InProcessServer::~InProcessServer() { Stop(); }

bool InProcessServer::Start(std::string& error) {
  if (up_) return true;
  server::SetQuietLog(true);
  if (!server::InitCrypto()) {
    error = "the crypto library could not start";
    return false;
  }
  std::filesystem::create_directories(dataDir_);
  store_ = server::OpenStore("sqlite:" + (dataDir_ / "ludo.db").string(), error);
  if (!store_) return false;
  signer_ = std::make_unique<server::TokenSigner>("in-process-test-secret-0123456789");
  server::ServiceSettings settings;
  settings.dataDir = dataDir_.string();
  context_ = std::make_unique<server::ServerContext>(*store_, *signer_, settings);
  context_->SetBaseUrl("http://in-process");
  identities_ = std::make_unique<server::IdentityProvider>(*context_);
  mailer_ = std::make_unique<server::RecoveryMailer>(*context_);
  backend_ = std::make_unique<server::BackendApi>(*context_, *mailer_, *identities_);
  web_ = std::make_unique<server::WebApi>(*context_);
  router_ = std::make_unique<server::HttpRouter>();
  backend_->Register(*router_);
  web_->Register(*router_);
  identities_->Register(*router_);
  mailer_->Register(*router_);
  // The event throttle counts on the world's clock too: hours of play run in seconds here.
  realtime_ = std::make_unique<server::RealtimeService>(*signer_, options_.idleTimeoutMs, server::EventLimits{},
                                                        [&clock = clock_] { return clock.Now(); });
  if (options_.referee) {
    settlement_ = std::make_unique<server::WalletSettlement>(*store_);
    realtime_->EnableReferee(clock_, *settlement_, store_.get(), options_.refereeSettings);
  }
  chat_ = std::make_unique<server::ChatService>(*context_, *identities_, *tasks_, options_.idleTimeoutMs);
  up_ = true;
  return true;
}

void InProcessServer::Stop() {
  if (!up_) return;
  up_ = false;
  realtime_->OnShutdown();
  chat_->OnShutdown();
  auto open = std::move(open_);
  open_.clear();
  for (auto& weak : open)
    if (auto connection = weak.lock()) connection->Close("ServerShutdown");
  // The handlers' last calls (OnClosed) are due now: run them while the services still exist.
  clock_.AdvanceBy(Millis(0));
  chat_.reset();
  realtime_.reset();
  router_.reset();
  web_.reset();
  backend_.reset();
  mailer_.reset();
  identities_.reset();
  context_.reset();
  signer_.reset();
  if (store_) store_->Close();
  store_.reset();
}

server::WsService* InProcessServer::WsAt(const std::string& path) const {
  if (!up_) return nullptr;
  if (path == protocol::realtime::kPath) return realtime_.get();
  if (path == protocol::chat::kPath) return chat_.get();
  return nullptr;
}

}  // namespace ludo::inprocess
