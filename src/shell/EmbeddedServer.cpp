#include "shell/EmbeddedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server/LudoServer.h"

namespace shell {

namespace {

constexpr const char* kPortFileName = "server.port";

}  // namespace

bool EmbeddedServer::PortAnswers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A completed connect is the whole test; no data is exchanged.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The server stops as it is deleted.
void EmbeddedServer::StopServer::operator()(ludo::server::LudoServer* running) const { delete running; }

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
  // An object that merely found another game's server leaves here, so the port file of that game
  // stays in place.
  if (!server) return;
  server.reset();
  std::error_code ignored;
  std::filesystem::remove(portFile, ignored);
}

std::string EmbeddedServer::DataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ludo-vorlo";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/ludo-vorlo";
  return "./ludo-vorlo-data";
}

std::optional<services::net::ServerAddress> EmbeddedServer::FindRunning(const std::string& dataDir) {
  std::ifstream in(dataDir + "/" + kPortFileName);
  int port = 0;
  // A missing file or text that is no number fails the read. The range test comes before
  // PortAnswers narrows the port to 16 bits, where 65537 would turn into 1.
  if (!(in >> port) || port <= 0 || port > 65535) return std::nullopt;
  if (!PortAnswers(port)) return std::nullopt;
  return services::net::ServerAddress{"127.0.0.1", port};
}

std::optional<services::net::ServerAddress> EmbeddedServer::FindOrStart(const std::string& dataDir, std::string& error,
                                                                        int preferredPort) {
  if (auto running = FindRunning(dataDir)) return running;
  if (server) return services::net::ServerAddress{"127.0.0.1", server->port()};
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  ludo::server::ServerOptions options;
  options.bind = "127.0.0.1";
  options.port = preferredPort;
  options.dataDir = dataDir;
  options.db = "sqlite:" + dataDir + "/ludo.db";
  options.quiet = true;
  // The built-in server of a game on this machine is a demo: it offers the test identities and
  // the test store.
  options.identityStandIn = true;
  options.storeStandIn = true;
  options.refereeTimeScale = timeScale;
  server.reset(new ludo::server::LudoServer(options));
  if (!server->Start(error)) {
    server.reset();
    error =
        "The built-in server could not start: " + error + ". Start ludo-server yourself and pass --server HOST:PORT.";
    return std::nullopt;
  }
  portFile = dataDir + "/" + kPortFileName;
  std::string temp = portFile + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << server->port() << "\n";
  }
  std::filesystem::rename(temp, portFile, ec);
  return services::net::ServerAddress{"127.0.0.1", server->port()};
}

}  // namespace shell
