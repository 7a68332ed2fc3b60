#include "tests/inprocess/support/MemoryNetIo.h"

#include <algorithm>
#include <cctype>

#include "server/net/HttpTypes.h"
#include "services/net/LinkRules.h"
#include "tests/inprocess/support/MemoryWebSocket.h"

namespace ludo::inprocess {

using services::net::HttpResponse;

// A socket that is open at the server keeps itself alive, so letting go of the pointers would not
// end it; each must be abandoned.
MemoryNetIo::~MemoryNetIo() {
  for (auto& weak : sockets_)
    if (auto s = weak.lock()) s->Abandon();
}

void MemoryNetIo::Http(const std::string& method, const services::net::ServerAddress&, const std::string& target,
                       const std::map<std::string, std::string>& headers, std::string body,
                       std::function<void(HttpResponse)> done) {
  server::HttpRequest request;
  request.method = method;
  auto q = target.find('?');
  request.path = server::UrlDecode(std::string_view(target).substr(0, q), false);
  if (q != std::string::npos) request.query = server::ParseQuery(std::string_view(target).substr(q + 1));
  for (const auto& [name, value] : headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[lower] = value;
  }
  if (method != "GET") {
    request.headers["content-type"] = "application/json; charset=utf-8";
    request.body = std::move(body);
  }
  // One answer only: the server's, or the time-out's when the link lost the request or the answer.
  struct Exchange {
    std::function<void(HttpResponse)> done;
    bool answered = false;
    bool connected = false;
  };
  auto exchange = std::make_shared<Exchange>(Exchange{std::move(done)});
  std::weak_ptr<services::net::MainThreadQueue> queue = queue_;
  auto answer = [queue, exchange](HttpResponse response) {
    if (exchange->answered) return;
    exchange->answered = true;
    if (auto inbox = queue.lock())
      inbox->Post([fn = std::move(exchange->done), response = std::move(response)] { fn(response); });
  };
  VirtualNetwork& network = network_;
  InProcessServer& server = server_;
  auto send = [&network, &server, device = device_, request = std::move(request), answer] {
    network.Carry(device, VirtualNetwork::Way::ToServer, [&network, &server, device, request, answer] {
      server::HttpResponse r = server.Handle(request);
      HttpResponse response;
      response.status = r.status;
      response.body = std::move(r.body);
      network.Carry(device, VirtualNetwork::Way::ToDevice, [answer, response] { answer(response); });
    });
  };
  // The connection first (there and back), then the request on it.
  network_.Carry(device_, VirtualNetwork::Way::ToServer, [&network, &server, device = device_, exchange, answer, send] {
    bool up = server.up();
    network.Carry(device, VirtualNetwork::Way::ToDevice, [exchange, answer, send, up] {
      if (exchange->answered) return;
      if (!up) {
        HttpResponse refused;
        refused.transportError = services::net::close_cause::Unreachable("connection refused");
        return answer(refused);
      }
      exchange->connected = true;
      send();
    });
  });
  network_.clock().After(Millis(kConnectTimeoutSeconds * 1000), [exchange, answer] {
    if (exchange->connected) return;
    HttpResponse unreachable;
    unreachable.transportError = services::net::close_cause::Unreachable("timed out");
    answer(unreachable);
  });
  network_.clock().After(Millis(kRequestTimeoutSeconds * 1000), [answer] {
    HttpResponse late;
    late.transportError = "no answer from the server: timed out";
    answer(late);
  });
}

std::shared_ptr<services::net::WsChannel> MemoryNetIo::OpenWebSocket(
    const services::net::ServerAddress&, const std::string& path, services::net::WsHandlers handlers,
    const std::map<std::string, std::string>& headers) {
  auto socket = std::make_shared<MemoryWebSocket>(network_, server_, device_, path, queue_, std::move(handlers),
                                                  upgradeHeaders_ ? headers : std::map<std::string, std::string>{});
  sockets_.push_back(socket);
  socket->Open();
  return socket;
}

double MemoryNetIo::NowMs() const { return static_cast<double>(network_.Now().count()); }

void MemoryNetIo::After(int ms, std::function<void()> fn) {
  std::weak_ptr<services::net::MainThreadQueue> queue = queue_;
  // A negative delay counts as zero. The clock only posts fn; it runs at the next drain of the
  // queue.
  network_.clock().After(Millis(std::max(0, ms)), [queue, fn = std::move(fn)]() mutable {
    if (auto inbox = queue.lock()) inbox->Post(std::move(fn));
  });
}

}  // namespace ludo::inprocess
