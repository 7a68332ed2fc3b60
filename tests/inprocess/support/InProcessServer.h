#pragma once
#include "server/referee/Referee.h"
// The real server's services (realtime rooms, chat, backend, web backend, sign-in stand-in), as
// ludo-server assembles them (server::ServerAssembly), in the test's process, reached through their seams (WsService,
// HttpRouter) instead of sockets. Every handler runs on the test's thread when the virtual network delivers to it; the
// services' background work runs on the same hand-driven clock.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "server/core/Scheduler.h"
#include "server/net/Connection.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {
class Store;
class TokenSigner;
class ServerAssembly;
}  // namespace ludo::server

namespace ludo::inprocess {

class InProcessServer {
 public:
  struct Options {
    int idleTimeoutMs = 20000;  ///< a WebSocket silent this long is closed with "ClientTimeout"
    /// Referees match rooms on the virtual clock (its results settle in the wallet), as
    /// ludo-server does unless told otherwise.
    bool referee = true;
    server::RefereeSettings refereeSettings;
  };
  /// A server with its store in `dataDir` (kept when the server stops, as a real one's is).
  InProcessServer(server::ManualScheduler& clock, std::filesystem::path dataDir, Options options);
  InProcessServer(server::ManualScheduler& clock, std::filesystem::path dataDir)
      : InProcessServer(clock, std::move(dataDir), Options{}) {}
  ~InProcessServer();

  /// Opens the store and builds the services; false with `error` when it cannot.
  bool Start(std::string& error);
  /// Tells every connection the server shuts down ("ServerShutdown"), then drops the services.
  void Stop();
  bool up() const { return up_; }

  /// The service at a WebSocket path, or nullptr.
  server::WsService* WsAt(const std::string& path) const;
  /// Answers one HTTP request as the server's router does.
  server::HttpResponse Handle(const server::HttpRequest& request) const { return router_->Handle(request); }
  server::TaskRunner& tasks() { return *tasks_; }
  server::ManualScheduler& clock() { return clock_; }
  const Options& options() const { return options_; }
  /// The server's store (null while it is down), for a test that changes what only the server can.
  server::Store* store() { return store_.get(); }

  /// A connection the transport opened; the server closes it with "ServerShutdown" on Stop.
  void Track(std::weak_ptr<server::Connection> connection) { open_.push_back(std::move(connection)); }

 private:
  class ClockTasks;
  server::ManualScheduler& clock_;
  std::filesystem::path dataDir_;
  Options options_;
  bool up_ = false;
  std::unique_ptr<server::TaskRunner> tasks_;
  std::unique_ptr<server::Store> store_;
  std::unique_ptr<server::TokenSigner> signer_;
  std::unique_ptr<server::HttpRouter> router_;
  std::unique_ptr<server::ServerAssembly> services_;
  std::vector<std::weak_ptr<server::Connection>> open_;
};

}  // namespace ludo::inprocess
