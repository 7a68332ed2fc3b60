#pragma once
#include <memory>
#include <optional>
#include <string>

#include "services/net/ServerAddress.h"

namespace ludo::server {
class LudoServer;
}

namespace shell {

/// The server a game with no configured server uses: the first game on the machine runs it
/// in-process on loopback with SQLite in the user's data folder and writes its port to a file
/// there; a second game finds that file, checks the port answers, and uses the same server. When
/// the game that runs it quits, another one starts it again on the same port (TakeOver), so the
/// others' connections find it where they left it.
///
/// In a browser page (EmbeddedServerBrowser.cpp) nothing runs in-process: the server is the one
/// that served the page, at the page's own address.
class EmbeddedServer {
 public:
  EmbeddedServer();
  ~EmbeddedServer();
  /// The user's data folder: $XDG_DATA_HOME/ludo-vorlo, else ~/.local/share/ludo-vorlo.
  static std::string DataDir();
  /// The address of a server another game on this machine runs, if it answers.
  static std::optional<services::net::ServerAddress> FindRunning(const std::string& dataDir);
  /// Finds a running one or starts one in this process; nullopt with `error` set for the user.
  /// `preferredPort`: the port to listen on (0: any free one).
  std::optional<services::net::ServerAddress> FindOrStart(const std::string& dataDir, std::string& error,
                                                          int preferredPort = 0);
  /// Whether a server answers on the loopback port.
  static bool PortAnswers(int port);
  /// Whether this process runs the server.
  bool hosting() const { return server != nullptr; }
  /// The game runs its time this much faster (--time-scale, tests): a server started here runs its
  /// referee's clocks and bots as fast, as every member of a room must.
  void SetTimeScale(double scale) { timeScale = scale; }

 private:
  /// Stops and deletes the server (defined where the server is known, so the page, which has
  /// none, needs no server code).
  struct StopServer {
    void operator()(ludo::server::LudoServer* running) const;
  };
  std::unique_ptr<ludo::server::LudoServer, StopServer> server;
  std::string portFile;
  double timeScale = 1.0;
};

}  // namespace shell
