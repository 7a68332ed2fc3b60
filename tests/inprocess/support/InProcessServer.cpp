/*
 * Builds the real server's services over a SQLite store in a data folder and runs them on a
 * hand-driven clock. Work the services hand to their task runner becomes a zero-delay task on that
 * clock. Start opens the store, then makes the signer and the router, then assembles the services
 * from them; Stop closes the tracked connections, lets their handlers finish, and takes everything
 * down with the services first. The folder stays, so a Start after a Stop opens the same data
 * again.
 */
#include "tests/inprocess/support/InProcessServer.h"

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "server/ServerAssembly.h"
#include "server/chat/ChatService.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"
#include "server/core/TokenSigner.h"
#include "server/realtime/RealtimeService.h"
#include "server/store/OpenStore.h"
#include "server/store/Store.h"

namespace ludo::inprocess {

using Millis = server::Scheduler::Millis;

/// Worker and network tasks both run on the test's thread, at the current virtual time.
class InProcessServer::ClockTasks final : public server::TaskRunner {
 public:
  explicit ClockTasks(server::ManualScheduler& clock) : clock_(clock) {}
  // A zero delay still goes through the clock's queue: the work runs at the same virtual time, but
  // after the caller has returned.
  void RunBlocking(std::function<void()> fn) override { clock_.After(Millis(0), std::move(fn)); }
  void PostToNet(std::function<void()> fn) override { clock_.After(Millis(0), std::move(fn)); }

 private:
  server::ManualScheduler& clock_;
};

InProcessServer::InProcessServer(server::ManualScheduler& clock, std::filesystem::path dataDir, Options options)
    : clock_(clock), dataDir_(std::move(dataDir)), options_(options), tasks_(std::make_unique<ClockTasks>(clock)) {}

InProcessServer::~InProcessServer() { Stop(); }

bool InProcessServer::Start(std::string& error) {
  // A second Start while the server is up changes nothing and succeeds.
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
  router_ = std::make_unique<server::HttpRouter>();
  server::AssemblySettings settings;
  settings.dataDir = dataDir_.string();
  settings.idleTimeoutMs = options_.idleTimeoutMs;
  settings.identityStandIn = true;
  settings.clock = [this] { return clock_.Now(); };
  if (options_.referee) {
    settings.refereeClock = &clock_;
    settings.referee = options_.refereeSettings;
  }
  // Build gets the store, signer, router and task runner by reference, which is why Stop drops the
  // services before any of them.
  services_ = server::ServerAssembly::Build(*store_, *signer_, *router_, *tasks_, settings, error);
  if (!services_) {
    // Undone here because Stop does nothing while up_ is false.
    router_.reset();
    signer_.reset();
    store_->Close();
    store_.reset();
    return false;
  }
  services_->SetBaseUrl("http://in-process");
  up_ = true;
  return true;
}

// With up_ cleared first, WsAt gives nullptr while the old connections are being closed, so no new
// one gets in.
void InProcessServer::Stop() {
  if (!up_) return;
  up_ = false;
  services_->OnShutdown();
  // The list is moved out so that a Track during the loop cannot disturb the iteration.
  auto open = std::move(open_);
  open_.clear();
  for (auto& weak : open)
    if (auto connection = weak.lock()) connection->Close("ServerShutdown");
  // The handlers' last calls (OnClosed) are due now: run them while the services still exist.
  clock_.AdvanceBy(Millis(0));
  services_.reset();
  router_.reset();
  signer_.reset();
  if (store_) store_->Close();
  store_.reset();
}

// The path must match exactly. A MemoryWebSocket takes nullptr as a refused connection, whether
// the server is down or the path is unknown.
server::WsService* InProcessServer::WsAt(const std::string& path) const {
  if (!up_) return nullptr;
  if (path == protocol::realtime::kPath) return &services_->realtime();
  if (path == protocol::chat::kPath) return &services_->chat();
  return nullptr;
}

}  // namespace ludo::inprocess
