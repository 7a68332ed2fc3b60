// The client's transport over real sockets: one network thread runs every exchange and channel;
// results reach the game's thread through a MainThreadQueue. The networking library stays in here.
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>

#include "services/net/LinkRules.h"
#include "services/net/MainThreadQueue.h"
#include "services/net/NetIo.h"

namespace services::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

/// Small frames (a roll, a move) go out at once instead of waiting for the previous one's
/// acknowledgement (Nagle's algorithm would hold them for up to a round trip). The environment
/// variable LUDO_BENCH_NAGLE=1 leaves Nagle's algorithm on, for the benchmark that measures what
/// this costs (bench/net); nothing else sets it.
void SendAtOnce(tcp::socket& socket) {
  // Read once, at the first connection; later changes of the variable have no effect.
  static const bool nagle = [] {
    const char* v = std::getenv("LUDO_BENCH_NAGLE");
    return v && std::string(v) == "1";
  }();
  if (nagle) return;
  // A failure here costs only latency, so it does not end the connection.
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
}

/// One HTTP exchange on its own connection (the services are on loopback or a LAN; a fresh
/// connection per request keeps the client simple and a broken socket never outlives a request).
class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
 public:
  HttpExchange(asio::io_context& io, MainThreadQueue& queue, std::function<void(HttpResponse)> done)
      : resolver(io), stream(io), queue(queue), done(std::move(done)) {}

  void Start(const ServerAddress& address, http::request<http::string_body> req) {
    request = std::move(req);
    stream.expires_after(std::chrono::seconds(NetIo::kConnectTimeoutSeconds));
    resolver.async_resolve(address.host, std::to_string(address.port),
                           [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                             if (ec) return self->Fail("cannot resolve the server: " + ec.message());
                             self->stream.async_connect(results, [self](beast::error_code ec2, auto) {
                               if (ec2) return self->Fail(close_cause::Unreachable(ec2.message()));
                               SendAtOnce(self->stream.socket());
                               self->stream.expires_after(std::chrono::seconds(NetIo::kRequestTimeoutSeconds));
                               self->Write();
                             });
                           });
  }

 private:
  void Write() {
    // The request, buffer and response are members because the asynchronous operations use them
    // after this function has returned.
    http::async_write(stream, request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Fail("request not sent: " + ec.message());
      http::async_read(self->stream, self->buffer, self->response, [self](beast::error_code ec2, std::size_t) {
        if (ec2) return self->Fail("no answer from the server: " + ec2.message());
        HttpResponse r;
        // Any HTTP status counts as a delivered answer: a 404 arrives here with its status and
        // body, while Fail is for exchanges that got no complete answer.
        r.status = static_cast<int>(self->response.result_int());
        r.body = std::move(self->response.body());
        beast::error_code ignored;
        // The answer is already complete, so an error while shutting down no longer matters.
        self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        self->Deliver(std::move(r));
      });
    });
  }
  void Fail(std::string why) {
    HttpResponse r;
    r.transportError = std::move(why);
    Deliver(std::move(r));
  }
  // Moves done away, so it may run only once per exchange; every path ends in exactly one Fail or
  // one success. The callback itself runs on the thread that drains the queue.
  void Deliver(HttpResponse r) {
    queue.Post([fn = std::move(done), r = std::move(r)]() mutable { fn(std::move(r)); });
  }

  tcp::resolver resolver;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::response<http::string_body> response;
  MainThreadQueue& queue;
  std::function<void(HttpResponse)> done;
};

/// A client WebSocket: connect, a read loop, a write queue and an optional keep-alive text.
/// Every member is touched on the network thread only; the game's calls are posted there.
class WsSession : public WsChannel, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(asio::io_context& io, MainThreadQueue& queue, WsHandlers handlers)
      : io(io), resolver(io), ws(io), timer(io), watchdog(io), queue(queue), handlers(std::move(handlers)) {}

  // The headers go in through a decorator, which Beast applies when it builds the upgrade request,
  // so it has to be set before the handshake. host includes the port because it becomes the
  // request's Host header.
  void Start(const ServerAddress& address, const std::string& path, std::map<std::string, std::string> headers) {
    host = address.host + ":" + std::to_string(address.port);
    target = path;
    if (!headers.empty())
      ws.set_option(websocket::stream_base::decorator([headers = std::move(headers)](websocket::request_type& req) {
        for (const auto& [name, value] : headers) req.set(name, value);
      }));
    resolver.async_resolve(address.host, std::to_string(address.port),
                           [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                             if (ec) return self->Finish("cannot resolve the server: " + ec.message());
                             self->Connect(results);
                           });
  }

  // Text sent before the handshake is done, or after the end, is dropped without notice. Sending
  // from onOpen works because open is set before that callback is posted.
  void Send(std::string text) override {
    asio::post(io, [self = shared_from_this(), text = std::move(text)]() mutable {
      if (!self->open || self->finished) return;
      self->outbox.push_back(std::move(text));
      // The front entry is the one being written, so a size of 1 means no write was running. With
      // more entries, WriteNext's handler takes the next one; Beast allows one write at a time.
      if (self->outbox.size() == 1) self->WriteNext();
    });
  }

  void Close() override {
    asio::post(io, [self = shared_from_this()] {
      // Set first, so that a connection still being made can notice the request once it succeeds.
      self->closeRequested = true;
      if (self->finished) return;
      if (!self->open) {
        // Still connecting: cancelling the socket ends the pending operation, which finishes.
        beast::error_code ignored;
        // During the name lookup there is no open socket to cancel; then the closeRequested check
        // in Connect ends the session.
        beast::get_lowest_layer(self->ws).socket().close(ignored);
        return;
      }
      // Without this a ping or the silence check could still fire during the closing handshake.
      self->timer.cancel();
      self->watchdog.cancel();
      self->ws.async_close(websocket::close_code::normal,
                           [self](beast::error_code) { self->Finish("closed by the client"); });
    });
  }

  // May come before or after the connection opens: the values are stored, and the handshake arms
  // the ping if it finds them. The text function is called on the network thread, not on the
  // game's.
  void KeepAlive(std::function<std::string()> text, int intervalMs) override {
    asio::post(io, [self = shared_from_this(), text = std::move(text), intervalMs]() mutable {
      self->pingText = std::move(text);
      self->pingIntervalMs = intervalMs;
      if (self->open) self->ArmPing();
    });
  }

 private:
  void Connect(const tcp::resolver::results_type& results) {
    auto& layer = beast::get_lowest_layer(ws);
    layer.expires_after(std::chrono::seconds(NetIo::kConnectTimeoutSeconds));
    layer.async_connect(results, [self = shared_from_this()](beast::error_code ec, auto) {
      if (ec) return self->Finish(close_cause::Unreachable(ec.message()));
      if (self->closeRequested) return self->Finish("closed by the client");
      SendAtOnce(beast::get_lowest_layer(self->ws).socket());
      beast::get_lowest_layer(self->ws).expires_after(std::chrono::seconds(NetIo::kRequestTimeoutSeconds));
      self->Handshake();
    });
  }

  void Handshake() {
    ws.async_handshake(host, target, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Finish("the server refused the connection: " + ec.message());
      // The deadline set for the handshake would otherwise cut the open link later; from here the
      // WebSocket stream's own timeouts apply.
      beast::get_lowest_layer(self->ws).expires_never();
      self->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
      self->ws.text(true);
      self->open = true;
      // The handlers are copied into the posted call, so it does not depend on the session still
      // existing when the game's thread gets to it.
      self->queue.Post([h = self->handlers] {
        if (h.onOpen) h.onOpen();
      });
      if (self->pingText) self->ArmPing();
      self->Read();
    });
  }

  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec)
        return self->Finish(ec == websocket::error::closed ? "closed by the server"
                                                           : close_cause::LostLink(ec.message()));
      self->lastHeard = std::chrono::steady_clock::now();
      std::string text = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      self->queue.Post([h = self->handlers, text = std::move(text)]() mutable {
        if (h.onText) h.onText(std::move(text));
      });
      self->Read();
    });
  }

  void WriteNext() {
    ws.async_write(asio::buffer(outbox.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Finish(close_cause::LostLink(ec.message()));
      self->outbox.pop_front();
      if (!self->outbox.empty()) self->WriteNext();
    });
  }

  void ArmPing() {
    if (pingIntervalMs <= 0) return;
    // The watchdog starts once, with the first ping armed. lastHeard is set now because its
    // default value would look like a very long silence.
    if (!watching) {
      watching = true;
      lastHeard = std::chrono::steady_clock::now();
      ArmWatchdog();
    }
    // Setting a new expiry cancels a wait already running, whose handler then returns on its
    // error; a second KeepAlive call therefore does not start a second chain of pings.
    timer.expires_after(std::chrono::milliseconds(pingIntervalMs));
    timer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || !self->open || self->finished) return;
      std::string text = self->pingText();
      self->outbox.push_back(std::move(text));
      // Pings share the queue with ordinary messages and follow the same rule of one write at a
      // time.
      if (self->outbox.size() == 1) self->WriteNext();
      self->ArmPing();
    });
  }

  /// Checks twice a second whether the link has been silent for longer than its limit.
  void ArmWatchdog() {
    // A silent link is noticed up to about half a second after its limit. The limit is worked out
    // again at each check, so it follows a changed interval.
    watchdog.expires_after(std::chrono::milliseconds(500));
    watchdog.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || !self->open || self->finished) return;
      auto silent = std::chrono::steady_clock::now() - self->lastHeard;
      if (silent > std::chrono::milliseconds(NetIo::SilenceLimitMs(self->pingIntervalMs)))
        return self->Finish(NetIo::kSilentLinkReason);
      self->ArmWatchdog();
    });
  }

  // The single way out, where the first reason wins. Closing the socket makes pending operations
  // fail, and their handlers call this again, so the finished flag is what keeps onClosed to one
  // call.
  void Finish(std::string reason) {
    if (finished) return;
    finished = true;
    open = false;
    timer.cancel();
    watchdog.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    queue.Post([h = handlers, reason = std::move(reason)] {
      if (h.onClosed) h.onClosed(reason);
    });
  }

  asio::io_context& io;
  tcp::resolver resolver;
  websocket::stream<beast::tcp_stream> ws;
  asio::steady_timer timer;
  asio::steady_timer watchdog;
  std::chrono::steady_clock::time_point lastHeard;
  beast::flat_buffer buffer;
  // Texts waiting to go out; the front one is being written.
  std::deque<std::string> outbox;
  MainThreadQueue& queue;
  WsHandlers handlers;
  std::string host;
  std::string target;
  std::function<std::string()> pingText;
  int pingIntervalMs = 0;
  bool watching = false;
  bool open = false;
  bool finished = false;
  bool closeRequested = false;
};

/// The network thread and the queue its results wait in for the game's thread.
class SocketNetIo final : public NetIo {
 public:
  // The thread enters run() at once, so everything it uses has to be constructed before it.
  SocketNetIo() : thread([this] { io.run(); }) {}
  // The order matters: stop ends run() without waiting for open exchanges, join guarantees that
  // the network thread posts nothing more, and only then are undelivered callbacks discarded.
  // Callbacks still pending at this point are never called.
  ~SocketNetIo() override {
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    queue.Clear();
  }

  // Builds the request on the caller's thread and hands it to the network thread. Every method
  // other than "GET" is sent as POST, and a body given with GET is ignored.
  void Http(const std::string& method, const ServerAddress& address, const std::string& target,
            const std::map<std::string, std::string>& headers, std::string body,
            std::function<void(HttpResponse)> done) override {
    http::request<http::string_body> req{method == "GET" ? http::verb::get : http::verb::post, target, 11};
    req.set(http::field::host, address.host);
    req.set(http::field::user_agent, "ludo-vorlo");
    for (const auto& [name, value] : headers) req.set(name, value);
    if (method != "GET") {
      // Set after the caller's headers, so it replaces a content type given there.
      req.set(http::field::content_type, "application/json; charset=utf-8");
      req.body() = std::move(body);
      // Fills in Content-Length from the body, so it has to follow the body's assignment.
      req.prepare_payload();
    }
    auto exchange = std::make_shared<HttpExchange>(io, queue, std::move(done));
    asio::post(io, [exchange, address, req = std::move(req)]() mutable { exchange->Start(address, std::move(req)); });
  }

  std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path, WsHandlers handlers,
                                           const std::map<std::string, std::string>& headers) override {
    auto session = std::make_shared<WsSession>(io, queue, std::move(handlers));
    asio::post(io, [session, address, path, headers] { session->Start(address, path, headers); });
    return session;
  }

  size_t Service() override { return queue.Drain(); }

  // Counts from an arbitrary start, so only differences between two values mean anything.
  double NowMs() const override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  // The handler holds the timer's shared pointer, since destroying the timer would cancel the
  // wait. fn runs in the first Service() after the delay, so it can come later than asked.
  void After(int ms, std::function<void()> fn) override {
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(std::max(0, ms)));
    timer->async_wait([this, timer, fn = std::move(fn)](beast::error_code ec) mutable {
      if (!ec) queue.Post(std::move(fn));
    });
  }

 private:
  // Declared before io so that it is destroyed after it: leftover handlers hold objects that refer
  // to this queue.
  MainThreadQueue queue;
  asio::io_context io;
  // Keeps run() from returning while there is nothing to do, such as before the first request.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  // Declared last, so the queue, the context and the work guard exist before the thread starts.
  std::thread thread;
};

}  // namespace

std::unique_ptr<NetIo> MakeSocketNetIo() { return std::make_unique<SocketNetIo>(); }

}  // namespace services::net
