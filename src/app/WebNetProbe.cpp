// A page that checks the browser's network layer against the ludo-server that served it: HTTP
// answers with their status, a refused WebSocket path, and a realtime socket that answers a bad
// sign-in with an error and then closes on request. The browser test reads Module.probe.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "protocol/WebApiMessages.h"
#include "services/net/BrowserNetIo.h"

namespace {

using services::net::HttpResponse;
using services::net::NetIo;
using services::net::ServerAddress;
using services::net::WsChannel;
using services::net::WsHandlers;

std::unique_ptr<NetIo> io;
std::shared_ptr<WsChannel> realtime, refused;

// Records one finding in Module.probe[key] (a string).
void Report(const std::string& key, const std::string& value) {
  EM_ASM({ (Module.probe = Module.probe || {})[UTF8ToString($0)] = UTF8ToString($1); }, key.c_str(), value.c_str());
}

std::string Describe(const HttpResponse& r) {
  return r.ok() ? std::to_string(r.status) + " " + r.body : "transport: " + r.transportError;
}

void Pump() { io->Service(); }

}  // namespace

int main() {
  io = services::net::MakeBrowserNetIo();
  ServerAddress here;
  char* host = reinterpret_cast<char*>(EM_ASM_INT({ return allocateUTF8(location.hostname); }));
  here.host = host;
  free(host);
  here.port = EM_ASM_INT({ return Number(location.port) || (location.protocol == 'https:' ? 443 : 80); });

  io->Http("GET", here, "/healthz", {}, "", [](HttpResponse r) { Report("healthz", Describe(r)); });
  io->Http("GET", here, "/no-such-file.js", {{"X-Probe", "1"}}, "", [](HttpResponse r) {
    Report("unknown", r.ok() ? std::to_string(r.status) : "transport: " + r.transportError);
  });
  // A POST with a JSON body reaches the web backend, which reads it and names what is missing.
  io->Http("POST", here, std::string(ludo::protocol::webapi::kLoginPath), {}, "{}",
           [](HttpResponse r) { Report("login", Describe(r)); });
  ServerAddress closed = here;
  closed.port = 1;  // nothing listens there
  io->Http("GET", closed, "/healthz", {}, "", [](HttpResponse r) { Report("unreachable", Describe(r)); });

  WsHandlers onRefused;
  onRefused.onOpen = [] { Report("refusedOpened", "yes"); };
  onRefused.onClosed = [](std::string why) { Report("refusedClosed", why); };
  refused = io->OpenWebSocket(here, "/no-such-socket", onRefused);

  WsHandlers handlers;
  handlers.onOpen = [] {
    Report("opened", "yes");
    realtime->Send(R"({"op":"auth","Token":"not-a-token"})");
  };
  handlers.onText = [](std::string text) {
    Report("answer", text);
    realtime->Close();
  };
  handlers.onClosed = [](std::string why) { Report("closed", why); };
  realtime = io->OpenWebSocket(here, "/realtime", handlers);
  emscripten_set_main_loop(Pump, 0, 1);
  return 0;
}
