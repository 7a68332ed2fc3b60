// The built-in server's stand-in in a browser page: no server runs in the page. The game plays
// against the server that served the page, found at the page's own address (`location`), so
// every call stays same-origin.
#include <emscripten.h>

#include <string>

#include "render/sdl/BrowserPlatform.h"
#include "shell/EmbeddedServer.h"

namespace shell {

namespace {

// The page's host and port: "host:port", with the scheme's default port when the address has
// none; empty when the page was not served over HTTP (opened from a file).
std::string PageOrigin() {
  char text[300] = {};
  int length = EM_ASM_INT(
      {
        var l = location;
        if (l.protocol != 'http:' && l.protocol != 'https:') return 0;
        var origin = l.hostname + ':' + (l.port || (l.protocol == 'https:' ? '443' : '80'));
        if (lengthBytesUTF8(origin) >= $1) return 0;
        stringToUTF8(origin, $0, $1);
        return lengthBytesUTF8(origin);
      },
      text, sizeof text);
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace

// Never called: the page runs no server.
void EmbeddedServer::StopServer::operator()(ludo::server::LudoServer*) const {}

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() = default;

std::string EmbeddedServer::DataDir() { return render::BrowserPlatform::kStorageDir; }

// The browser cannot probe a port; the server that served the page counts as there, and an
// outage shows as the sign-in's own retries.
bool EmbeddedServer::PortAnswers(int) { return true; }

std::optional<services::net::ServerAddress> EmbeddedServer::FindRunning(const std::string&) {
  return services::net::ServerAddress::Parse(PageOrigin());
}

std::optional<services::net::ServerAddress> EmbeddedServer::FindOrStart(const std::string& dataDir, std::string& error,
                                                                        int) {
  if (auto page = FindRunning(dataDir)) return page;
  error =
      "The game has no server to play against: open it from the address of a ludo-server started with "
      "--web-root, not from a file.";
  return std::nullopt;
}

}  // namespace shell
