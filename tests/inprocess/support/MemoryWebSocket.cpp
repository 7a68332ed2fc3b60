#include "tests/inprocess/support/MemoryWebSocket.h"

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <cctype>

#include "services/net/LinkRules.h"

namespace ludo::inprocess {

namespace {
// Shared by all sockets of the process, so devices and tests do not reuse an id.
std::atomic<std::uint64_t> nextConnectionId{1};
constexpr Millis kTick{250};
}  // namespace

/// The server's view of the socket.
class MemoryWebSocket::ServerEnd final : public server::Connection {
 public:
  // The socket owns this end, so the pointer back is weak; a strong one would be a cycle. Calls
  // after the socket is gone do nothing.
  ServerEnd(std::weak_ptr<MemoryWebSocket> socket, std::uint64_t id, std::map<std::string, std::string> headers)
      : socket_(std::move(socket)), id_(id), headers_(std::move(headers)) {}
  void Send(std::shared_ptr<const std::string> text) override {
    if (auto s = socket_.lock()) s->ServerSend(std::move(text));
  }
  void Close(std::string_view cause) override {
    if (auto s = socket_.lock()) s->ServerClose(cause);
  }
  std::uint64_t Id() const override { return id_; }
  // Finds only names given in lower case. A missing header and an empty one both give an empty
  // string.
  std::string Header(std::string_view name) const override {
    auto it = headers_.find(std::string(name));
    return it == headers_.end() ? std::string() : it->second;
  }

 private:
  std::weak_ptr<MemoryWebSocket> socket_;
  std::uint64_t id_;
  std::map<std::string, std::string> headers_;  ///< the upgrade's, names in lower case
};

MemoryWebSocket::MemoryWebSocket(VirtualNetwork& network, InProcessServer& server, std::string device, std::string path,
                                 std::shared_ptr<services::net::MainThreadQueue> queue,
                                 services::net::WsHandlers handlers, std::map<std::string, std::string> headers)
    : network_(network),
      server_(server),
      device_(std::move(device)),
      path_(std::move(path)),
      queue_(std::move(queue)),
      handlers_(std::move(handlers)),
      id_(nextConnectionId++) {
  for (auto& [name, value] : headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    headers_[lower] = std::move(value);
  }
}

// A message on its way does not keep the socket alive; it is dropped if the socket is destroyed
// first.
void MemoryWebSocket::ToServer(std::function<void(MemoryWebSocket&)> arrive) {
  std::weak_ptr<MemoryWebSocket> weak = weak_from_this();
  network_.Carry(device_, VirtualNetwork::Way::ToServer, toServerOrder_, [weak, arrive = std::move(arrive)] {
    if (auto s = weak.lock()) arrive(*s);
  });
}

void MemoryWebSocket::ToClient(std::function<void(MemoryWebSocket&)> arrive) {
  std::weak_ptr<MemoryWebSocket> weak = weak_from_this();
  network_.Carry(device_, VirtualNetwork::Way::ToDevice, toClientOrder_, [weak, arrive = std::move(arrive)] {
    if (auto s = weak.lock()) arrive(*s);
  });
}

void MemoryWebSocket::Open() {
  network_.Register(device_, weak_from_this());
  ToServer([](MemoryWebSocket& s) { s.ArriveAtServer(); });
  // A connection attempt that gets no answer in time fails, as the socket transport's does.
  std::weak_ptr<MemoryWebSocket> weak = weak_from_this();
  network_.clock().After(Millis(services::net::NetIo::kConnectTimeoutSeconds * 1000), [weak] {
    if (auto s = weak.lock(); s && !s->clientOpen_)
      s->EndAtClient(services::net::close_cause::Unreachable("timed out"), true);
  });
}

void MemoryWebSocket::ArriveAtServer() {
  if (clientEnded_) return;  // the client gave up meanwhile
  server::WsService* service = server_.WsAt(path_);
  if (!service) {
    ToClient(
        [](MemoryWebSocket& s) { s.EndAtClient(services::net::close_cause::Unreachable("connection refused"), true); });
    return;
  }
  serverOpened_ = true;
  whileServerOpen_ = shared_from_this();  // the server's end lives until its handler is told
  lastFromClient_ = network_.Now();
  serverEnd_ = std::make_shared<ServerEnd>(weak_from_this(), id_, headers_);
  server_.Track(serverEnd_);
  // The handshake's answer first: what the service sends from OnOpen follows it on the link.
  ToClient([](MemoryWebSocket& s) {
    if (s.clientEnded_) return;
    s.clientOpen_ = true;
    s.lastHeard_ = s.network_.Now();
    s.queue_->Post([h = s.handlers_] {
      if (h.onOpen) h.onOpen();
    });
  });
  handler_ = service->OnOpen(serverEnd_);
  if (!ticking_) {
    ticking_ = true;
    Tick();
  }
}

void MemoryWebSocket::Send(std::string text) {
  // Text sent before the handshake's answer or after the end is dropped without notice.
  if (!clientOpen_ || clientEnded_) return;
  network_.Saw(device_, VirtualNetwork::Way::ToServer, text);
  ToServer([text = std::move(text)](MemoryWebSocket& s) {
    // Checked on arrival, because EndAtServer has moved handler_ away. The idle time also counts
    // from arrival, so a message lost on the link does not keep the connection alive.
    if (!s.serverOpened_ || s.serverEnded_) return;
    s.lastFromClient_ = s.network_.Now();
    s.handler_->OnMessage(text);
  });
}

void MemoryWebSocket::Close() {
  if (clientEnded_) return;
  EndAtClient("closed by the client", true);
}

void MemoryWebSocket::Abandon() { EndAtClient("", false); }

void MemoryWebSocket::ResetByLink() {
  EndAtClient(services::net::close_cause::LostLink("reset by the network"), true);
  EndAtServer();
}

// The first reason wins and later calls do nothing, so onClosed is posted at most once, also for a
// connection that never opened. Without tell, only the server learns of the end.
void MemoryWebSocket::EndAtClient(const std::string& reason, bool tell) {
  if (clientEnded_) return;
  clientEnded_ = true;
  clientOpen_ = false;
  if (tell)
    queue_->Post([h = handlers_, reason] {
      if (h.onClosed) h.onClosed(reason);
    });
  // The close travels to the server (and is lost with the link, as a FIN would be).
  ToServer([](MemoryWebSocket& s) { s.EndAtServer(); });
}

void MemoryWebSocket::EndAtServer() {
  if (!serverOpened_ || serverEnded_) return;
  serverEnded_ = true;
  // Releasing the self-reference could destroy this object, so a local holds it until OnClosed has
  // returned. The flag set above turns a Send or Close from inside OnClosed into nothing.
  auto keep = std::move(whileServerOpen_);
  auto handler = std::move(handler_);
  handler->OnClosed();
}

void MemoryWebSocket::ServerSend(std::shared_ptr<const std::string> text) {
  if (!serverOpened_ || serverEnded_) return;
  network_.Saw(device_, VirtualNetwork::Way::ToDevice, *text);
  // The text is reported as seen even when it is dropped here. A drop loses this one message and
  // leaves the connection open.
  if (network_.Drops(device_, VirtualNetwork::Way::ToDevice, *text)) return;
  ToClient([text = std::move(text)](MemoryWebSocket& s) {
    if (!s.clientOpen_ || s.clientEnded_) return;
    // Taken at arrival, not when the queue is drained, so a client that is slow to call Service
    // does not see a silent link.
    s.lastHeard_ = s.network_.Now();
    s.queue_->Post([h = s.handlers_, text = *text]() mutable {
      if (h.onText) h.onText(std::move(text));
    });
  });
}

void MemoryWebSocket::ServerClose(std::string_view cause) {
  if (!serverOpened_ || serverEnded_) return;
  // Sent ahead of the close so that the client can read the cause first, e.g.
  // {"op":"disconnected","cause":"ClientTimeout"}. An empty cause sends only the close.
  if (!cause.empty())
    ServerSend(std::make_shared<const std::string>(
        boost::json::serialize(boost::json::object{{"op", "disconnected"}, {"cause", cause}})));
  ToClient([](MemoryWebSocket& s) { s.EndAtClient("closed by the server", true); });
  // The handler's last call comes after the current one returns (the services hold their lock).
  std::weak_ptr<MemoryWebSocket> weak = weak_from_this();
  network_.clock().After(Millis(0), [weak] {
    if (auto s = weak.lock()) s->EndAtServer();
  });
}

// The first ping is due one interval from now, and earlier silence is forgotten. An empty text or
// an interval of zero or less turns off both the pings and the client's silence check.
void MemoryWebSocket::KeepAlive(std::function<std::string()> text, int intervalMs) {
  pingText_ = std::move(text);
  pingIntervalMs_ = intervalMs;
  nextPing_ = network_.Now() + Millis(intervalMs);
  lastHeard_ = network_.Now();
}

void MemoryWebSocket::Tick() {
  Millis now = network_.Now();
  if (clientOpen_ && !clientEnded_ && pingText_ && pingIntervalMs_ > 0) {
    // Silence is checked first, so a link past its limit is ended and not pinged again.
    if (now - lastHeard_ > Millis(services::net::NetIo::SilenceLimitMs(pingIntervalMs_))) {
      EndAtClient(services::net::NetIo::kSilentLinkReason, true);
    } else if (now >= nextPing_) {
      // Counted from this tick, so the spacing rounds up to whole ticks: with ticks at 0, 250, 500
      // and an interval of 300 set at 0, pings go out at 500, 1000 and 1500.
      nextPing_ = now + Millis(pingIntervalMs_);
      Send(pingText_());
    }
  }
  // The limit itself still passes: with a limit of 20000 and the last message at 0, the tick at
  // 20000 does nothing and the one at 20250 closes. This also ends a connection whose close from
  // the client was lost on the link.
  if (serverOpened_ && !serverEnded_ && now - lastFromClient_ > Millis(server_.options().idleTimeoutMs))
    ServerClose("ClientTimeout");
  // Ticks go on while either end is open, because each end may have to find out by its own
  // time-out that the other is gone.
  bool live = (serverOpened_ && !serverEnded_) || (clientOpen_ && !clientEnded_);
  if (!live) {
    ticking_ = false;
    return;
  }
  std::weak_ptr<MemoryWebSocket> weak = weak_from_this();
  network_.clock().After(kTick, [weak] {
    if (auto s = weak.lock()) s->Tick();
  });
}

}  // namespace ludo::inprocess
