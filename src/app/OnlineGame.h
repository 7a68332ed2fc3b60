#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "services/net/ServerAddress.h"

namespace engine {
class Engine;
}
namespace render {
class Renderer;
}
namespace autopilot {
class Autopilot;
}
namespace shell {
class EmbeddedServer;
class OnlineClient;
}  // namespace shell

namespace app {

/// The game with its sign-in, menu and rooms: the server it plays against (the configured one,
/// or the built-in one of the data folder, found or started), the network clients, the scenes
/// and the autopilot when a plan was given.
class OnlineGame {
 public:
  OnlineGame();
  ~OnlineGame();
  /// Finds or starts the server and loads the sign-in scene. False with `error` set for the user.
  /// `renderer` draws the autopilot's screenshots (null headless).
  bool Start(engine::Engine& engine, const AppOptions& options, render::Renderer* renderer, std::string& error);
  /// Once a frame: delivers the network answers; when the built-in server went away with the game
  /// that ran it, this game starts it again on the same port.
  void Service();
  /// Whether the game must be looked at every frame (an autopilot polls the screens).
  bool polling() const { return pilot != nullptr; }
  /// Set when an autopilot plan ended with quit (exit code 0) or failed.
  bool finished() const;
  int exitCode() const;
  /// Ends the network clients and the built-in server; the engine's objects must be gone first.
  void Stop();

 private:
  void WatchBuiltInServer();

  std::unique_ptr<shell::EmbeddedServer> embedded;
  std::unique_ptr<shell::OnlineClient> client;
  autopilot::Autopilot* pilot = nullptr;
  std::string dataDir;
  bool builtIn = false;
  services::net::ServerAddress address;
  std::chrono::steady_clock::time_point nextServerCheck;
};

}  // namespace app
