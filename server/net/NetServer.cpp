// With AsioScheduler.cpp and LoopTimers.cpp, the only translation units of the server that include
// the networking library.
#include "server/net/NetServer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "protocol/BackendMessages.h"
#include "protocol/Limits.h"
#include "server/core/Log.h"
#include "server/net/GatheringSocket.h"
#include "server/net/LoopTimers.h"

namespace ludo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

class WsSession;
struct ConnectionSlot;
struct RefusedSocket;

namespace {

/// Puts the calling thread below the network loops and the workers when they compete for a
/// core: the refusals thread, whose work only a flood makes, then never keeps a healthy call's
/// reads, writes or handlers waiting. A batch thread five nice levels down has a third of a
/// normal thread's share and does not preempt it on waking; a server started with a real-time
/// policy leaves that policy on it. Only for a thread that takes no lock the others need: one
/// that is held while such a thread waits for a core keeps everyone waiting (the hashing lane's
/// steps take the store's and the sign-in limits' locks, so they keep their priority).
void YieldToHealthyWork() {
  sched_param normal{};
  normal.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, nice + 5));
}

/// An accepted descriptor on its way to the loop that adopts it; closed if it never gets there
/// (the loop stopped first).
struct AcceptedFd {
  explicit AcceptedFd(int fd) : fd(fd) {}
  ~AcceptedFd() {
    if (fd >= 0) ::close(fd);
  }
  AcceptedFd(const AcceptedFd&) = delete;
  AcceptedFd& operator=(const AcceptedFd&) = delete;
  int Take() { return std::exchange(fd, -1); }
  int fd;
};

}  // namespace

struct NetServer::Impl final : TaskRunner {
  Impl(NetOptions o, const HttpRouter& r, std::map<std::string, WsService*> w)
      : options(std::move(o)),
        router(r),
        ws(std::move(w)),
        iocs(MakeContexts(options.ioThreads)),
        guards(MakeGuards(iocs)),
        pool(static_cast<std::size_t>(std::max(1, options.workerThreads))),
        hashPool(static_cast<std::size_t>(std::max(1, options.hashThreads))),
        clock(options.clock ? options.clock : SteadyClock()),
        newConnections(options.newConnectionsPerAddress, clock),
        work({options.workerQueue, options.workerQueuePerKey, 0}),
        workByCaller({options.workerQueue, options.workerQueuePerKey, 0}),
        hashing({options.hashQueue, options.hashPerAddress, options.hashReserved}) {}

  // At least one context is made even for n = 0, because loop 0 is used unconditionally for the
  // acceptor, the timers and PostToNet. The hint 1 fits the single thread that Start gives each
  // context.
  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int n) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (int i = 0; i < std::max(1, n); ++i) out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }
  // A guard keeps run() from returning while its loop has nothing to do. Without it the thread of
  // a loop that has not yet received a connection would end at once. Stop resets the guards.
  static std::vector<asio::executor_work_guard<asio::io_context::executor_type>> MakeGuards(
      const std::vector<std::unique_ptr<asio::io_context>>& contexts) {
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> out;
    for (const auto& c : contexts) out.emplace_back(c->get_executor());
    return out;
  }

  void RunBlocking(std::function<void()> fn) override { asio::post(pool, std::move(fn)); }
  bool TryRunBlocking(const std::string& key, std::function<void()> fn) override {
    if (!work.Enter(key)) return false;
    asio::post(pool, [this, key, fn = std::move(fn)] {
      if (options.beforeWork) options.beforeWork();
      try {
        fn();
      } catch (const std::exception& e) {
        LogWarning(std::string("worker task failed: ") + e.what());
      }
      work.Leave(key);
    });
    return true;
  }
  void PostToNet(std::function<void()> fn) override { asio::post(*iocs[0], std::move(fn)); }
  /// The loop the next accepted connection lives on (round robin).
  asio::io_context& NextContext() { return *iocs[nextContext++ % iocs.size()]; }

  void Accept();
  void Sweep();
  /// An accepted descriptor as a socket of a loop (a connection's, or the refusals'); closed
  /// when the loop cannot take it.
  static tcp::socket Adopt(asio::io_context& loop, int fd, const tcp::endpoint& peer) {
    tcp::socket socket(loop);
    beast::error_code ec;
    socket.assign(peer.protocol(), fd, ec);
    if (ec) ::close(fd);
    return socket;
  }
  // Connection limits (see NetOptions); the functions below are the only place they are applied.
  void Admit(int fd, const tcp::endpoint& peer);
  void Refuse(int fd, const tcp::endpoint& peer, int status, const std::string& message, std::int64_t retryAfterMs);
  /// Writes a refusal on the refusals' loop, then reads until the peer closes (bounded).
  static void WriteRefusal(std::shared_ptr<RefusedSocket> refused, int status, const std::string& message,
                           std::int64_t retryAfterMs);
  bool TrustedProxy(const std::string& address) const {
    return std::find(options.trustedProxies.begin(), options.trustedProxies.end(), address) !=
           options.trustedProxies.end();
  }
  bool Exempt(const std::string& address) const {
    return std::find(options.limitExemptAddresses.begin(), options.limitExemptAddresses.end(), address) !=
           options.limitExemptAddresses.end();
  }
  void Release(const std::string& address) {
    --openConnections;
    std::lock_guard lock(addressMutex);
    auto it = openByAddress.find(address);
    if (it != openByAddress.end() && --it->second <= 0) openByAddress.erase(it);
  }

  NetOptions options;
  const HttpRouter& router;
  std::map<std::string, WsService*> ws;
  // One event loop per I/O thread; a connection stays on the loop that accepted it.
  std::vector<std::unique_ptr<asio::io_context>> iocs;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  // The gate accepts and applies the connection limits on a loop of its own, so a flood of new
  // sockets never waits in line with the connections' reads and writes, and a healthy client's
  // socket waits only behind other sockets' decisions. Refusals are written on a loop of their
  // own, at most kMaxPendingRefusals at once; past that a refused socket is closed unanswered.
  asio::io_context gate{1};
  asio::io_context refusals{1};
  asio::executor_work_guard<asio::io_context::executor_type> gateGuard{gate.get_executor()};
  asio::executor_work_guard<asio::io_context::executor_type> refusalsGuard{refusals.get_executor()};
  static constexpr int kMaxPendingRefusals = 4096;
  std::atomic<int> pendingRefusals{0};
  asio::thread_pool pool;
  asio::thread_pool hashPool;
  ClockFn clock;
  KeyedRateLimiter newConnections;
  WorkAdmission work;          ///< the general workers' bounded queue, with a share per address
  WorkAdmission workByCaller;  ///< the same places' shares per credential (a session ticket, a bearer token)
  WorkAdmission hashing;       ///< the hashing lane's bounded queue
  std::atomic<int> openConnections{0};
  std::mutex addressMutex;
  std::unordered_map<std::string, int> openByAddress;
  asio::steady_timer acceptRetry{gate};
  tcp::acceptor acceptor{gate};
  asio::steady_timer sweepTimer{*iocs.at(0)};
  std::mutex sessionsMutex;
  std::unordered_map<std::uint64_t, std::weak_ptr<WsSession>> sessions;
  std::atomic<std::uint64_t> nextId{1};
  std::size_t nextContext = 0;
  std::vector<std::thread> netThreads;
  int boundPort = 0;
  bool started = false;
  bool stopped = false;
};

namespace {

/// Connection states of a WebSocket session.
enum class WsState { Handshake, Open, Closing, Finished };

// The cause is inserted without JSON escaping, so it must not contain quotes, backslashes or
// control characters. "ClientTimeout" gives {"op":"disconnected","cause":"ClientTimeout"}.
std::string DisconnectedText(std::string_view cause) {
  return "{\"op\":\"disconnected\",\"cause\":\"" + std::string(cause) + "\"}";
}

// Taken from the steady clock, so setting the system time cannot make sessions look idle. Sweep
// computes its idle limit from the same clock.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

/// One admitted socket counted against the limits until the last session holding it is gone.
struct ConnectionSlot {
  ConnectionSlot(NetServer::Impl& impl, std::string address) : impl(impl), address(std::move(address)) {}
  // Admit has already raised both counts when it creates the slot; this is the matching decrement.
  // Copying is disabled because a second destructor would release the same connection twice.
  ~ConnectionSlot() { impl.Release(address); }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  NetServer::Impl& impl;
  std::string address;
};

class WsSession final : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(NetServer::Impl& impl, tcp::socket&& socket, std::uint64_t id, WsService* service,
            std::shared_ptr<ConnectionSlot> slot)
      : impl_(impl),
        ws_(std::move(socket)),
        id_(id),
        service_(service),
        closeTimer_(ws_.get_executor()),
        slot_(std::move(slot)),
        openedMs_(impl.clock().count()) {}

  void Run(http::request<http::string_body> request) {
    for (const auto& field : request) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      headers_[name] = std::string(field.value());
    }
    // Each write is one whole frame; what a turn of the loop sends goes out in one socket write.
    ws_.next_layer().SetOwner(weak_from_this(), [this](const beast::error_code&) { Finish(); });
    ws_.auto_fragment(false);
    ws_.text(true);
    ws_.read_message_max(protocol::kMaxFrameBytes);
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(10);
    t.idle_timeout = websocket::stream_base::none();
    t.keep_alive_pings = false;
    ws_.set_option(t);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  // Send and Close may be called from any thread. They go into one outbox, in the order of the
  // calls, and the connection's own loop takes them out in that order. Posting each call on its own
  // would not keep it: a post made on the loop's own thread waits in that thread's private queue
  // until the running handler returns, so a post from another thread made meanwhile (a timer of the
  // referee) would overtake it.
  void Send(std::shared_ptr<const std::string> text) override { Queue(Outgoing{std::move(text), {}}); }

  void Close(std::string_view cause) override { Queue(Outgoing{nullptr, std::string(cause)}); }

  std::uint64_t Id() const override { return id_; }
  void MarkAuthenticated() override { authenticated_ = true; }
  std::string Header(std::string_view name) const override {
    auto it = headers_.find(std::string(name));
    return it == headers_.end() ? std::string() : it->second;
  }
  // Called from the sweep on loop 0, so it reads only atomics. A session that is still in the
  // handshake or already closing has open_ false and is not reported.
  bool IdleSince(std::int64_t limitNs) const { return open_.load() && lastActivityNs_.load() < limitNs; }
  /// Open since limitMs (by the limits' clock) or before, and still not authenticated.
  bool UnauthenticatedSince(std::int64_t limitMs) const {
    // The time counts from construction, so the handshake is included. With the clock at 25000 ms
    // and a deadline of 10000 ms, limitMs is 15000, and a session opened at 15000 already
    // qualifies.
    return open_.load() && !authenticated_.load() && openedMs_ <= limitMs;
  }

 private:
  /// A text to send, or (text empty) a close with its cause.
  struct Outgoing {
    std::shared_ptr<const std::string> text;
    std::string cause;
  };

  void Queue(Outgoing out) {
    {
      std::lock_guard lock(outboxMutex_);
      outbox_.push_back(std::move(out));
      // A flush that is already posted has not emptied the outbox yet and will take this entry
      // too. At most one flush is therefore waiting, however many calls arrive.
      if (flushPosted_) return;
      flushPosted_ = true;
    }
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Flush(); });
  }

  void Flush() {
    {
      // The two lists trade places, so neither is allocated again per turn.
      std::lock_guard lock(outboxMutex_);
      taken_.swap(outbox_);
      flushPosted_ = false;
    }
    for (auto& out : taken_) {
      if (out.text)
        SendHere(*out.text);
      else
        CloseHere(out.cause);
    }
    taken_.clear();
    // Everything this turn queued, in one write.
    ws_.next_layer().Send();
  }

  void SendHere(const std::string& text) {
    if (state_ != WsState::Open) return;
    const GatheringSocket& out = ws_.next_layer();
    if (out.BacklogWrites() >= protocol::kMaxQueuedMessages ||
        out.BacklogBytes() + text.size() > protocol::kMaxQueuedBytes) {
      // A reader this far behind would grow our memory without bound: drop it.
      LogInfo("connection dropped: slow consumer");
      state_ = WsState::Closing;
      open_ = false;
      HardClose();
      return;
    }
    WriteFrame(text);
  }

  /// Frames the text; it goes out with the rest of the turn (GatheringSocket::Send).
  void WriteFrame(const std::string& text) {
    beast::error_code ec;
    ws_.write(asio::buffer(text), ec);
    // A failed write has told Finish already; a stream already closed sends nothing more.
    (void)ec;
  }

  void CloseHere(const std::string& cause) {
    if (state_ != WsState::Open) return;
    open_ = false;
    // The cause goes first; the close frame follows it in the same gathered bytes.
    if (!cause.empty()) WriteFrame(DisconnectedText(cause));
    state_ = WsState::Closing;
    closeTimer_.expires_after(std::chrono::seconds(2));
    closeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->HardClose();
    });
    DoClose();
  }

  void OnAccept(beast::error_code ec) {
    if (ec) return Finish();
    state_ = WsState::Open;
    open_ = true;
    // Must come before the session is registered: the sweep would otherwise see an activity time
    // of 0 and close the new session as idle.
    Touch();
    {
      std::lock_guard lock(impl_.sessionsMutex);
      impl_.sessions[id_] = weak_from_this();
    }
    // The handler is stored before the first read starts, so the first message already has a
    // receiver.
    handler_ = service_->OnOpen(shared_from_this());
    DoRead();
  }

  void DoRead() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    // The peer's normal close arrives here as an error too, so this is the usual way a session
    // ends.
    if (ec) {
      if (ec == websocket::error::message_too_big) LogInfo("connection closed: frame over the size limit");
      return Finish();
    }
    Touch();
    if (!ws_.got_text()) return RefuseBinary();
    std::string text = beast::buffers_to_string(buffer_.data());
    // async_read appends to buffer_, so the finished message has to be consumed or the next one
    // would be glued to it.
    buffer_.consume(buffer_.size());
    // While the session is closing, reading goes on but messages are discarded; the pending read
    // still notices when the peer closes or the connection breaks.
    if (state_ == WsState::Open && handler_) handler_->OnMessage(text);
    if (state_ != WsState::Finished) DoRead();
  }

  /// Every service speaks JSON text: a binary frame ends the connection with close code 1003
  /// (unsupported data), and nothing of it reaches the service.
  void RefuseBinary() {
    LogInfo("connection closed: binary frame where text is expected");
    buffer_.consume(buffer_.size());
    state_ = WsState::Closing;
    open_ = false;
    closeTimer_.expires_after(std::chrono::seconds(2));
    closeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->HardClose();
    });
    closeSent_ = true;
    ws_.async_close(websocket::close_code::unknown_data,
                    [self = shared_from_this()](beast::error_code) { self->Finish(); });
  }

  void DoClose() {
    if (closeSent_) return;
    closeSent_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->Finish(); });
  }

  void HardClose() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).close(ec);
  }

  void Finish() {
    if (state_ == WsState::Finished) return;
    state_ = WsState::Finished;
    open_ = false;
    closeTimer_.cancel();
    {
      std::lock_guard lock(impl_.sessionsMutex);
      impl_.sessions.erase(id_);
    }
    HardClose();
    if (handler_) {
      auto handler = std::move(handler_);
      handler->OnClosed();
    }
  }

  NetServer::Impl& impl_;
  websocket::stream<GatheringSocket> ws_;
  std::uint64_t id_;
  std::map<std::string, std::string> headers_;  ///< the opening handshake's, names in lower case
  WsService* service_;
  asio::steady_timer closeTimer_;
  beast::flat_buffer buffer_;
  std::mutex outboxMutex_;  ///< guards outbox_ and flushPosted_: Send and Close come from any thread
  std::vector<Outgoing> outbox_;
  std::vector<Outgoing> taken_;  ///< the outbox being sent, on the connection's own loop
  bool flushPosted_ = false;
  bool closeSent_ = false;
  void Touch() { lastActivityNs_ = NowNs(); }
  std::shared_ptr<ConnectionSlot> slot_;
  const std::int64_t openedMs_;
  std::atomic<bool> authenticated_{false};

  WsState state_ = WsState::Handshake;  ///< touched on the connection's own loop only
  std::atomic<bool> open_{false};       ///< read by the keep-alive sweep on another loop
  std::atomic<std::int64_t> lastActivityNs_{0};
  std::unique_ptr<ConnectionHandler> handler_;
};

namespace {

HttpRequest Convert(const http::request<http::string_body>& req) {
  HttpRequest out;
  out.method = std::string(req.method_string());
  std::string_view target(req.target().data(), req.target().size());
  // The target is split before decoding, so an encoded question mark stays in the path:
  // "/a%3Fb?x=1" gives the path "/a?b" and the query x=1. Without a "?" the whole target is the
  // path.
  std::size_t q = target.find('?');
  out.path = UrlDecode(target.substr(0, q), false);
  if (q != std::string_view::npos) out.query = ParseQuery(target.substr(q + 1));
  for (const auto& field : req) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(field.value());
  }
  out.body = req.body();
  return out;
}

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(NetServer::Impl& impl, tcp::socket&& socket, std::shared_ptr<ConnectionSlot> slot)
      : impl_(impl), stream_(std::move(socket)), slot_(std::move(slot)) {}

  void Run() { DoRead(); }

 private:
  void DoRead() {
    // A parser serves a single message, so each request gets a new one. buffer_ is kept, because
    // it may already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(protocol::kMaxFrameBytes);
    parser_->header_limit(16 * 1024);
    // Covers the whole read, including the time a kept-alive connection waits between requests.
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit || ec == http::error::header_limit) {
      HttpResponse r = HttpResponse::Json(413, protocol::backend::FailureEnvelope({protocol::ErrorCode::MessageTooLarge,
                                                                                   "request over the size limit"}));
      return Write(r, false, 11);
    }
    if (ec) return;
    http::request<http::string_body> req = parser_->release();
    if (websocket::is_upgrade(req)) {
      std::string_view target(req.target().data(), req.target().size());
      std::string path(target.substr(0, target.find('?')));
      auto it = impl_.ws.find(path);
      if (it == impl_.ws.end()) {
        return Write(HttpResponse::Json(404, protocol::backend::FailureEnvelope(
                                                 {protocol::ErrorCode::UnknownOperation, "no such WebSocket path"})),
                     false, req.version());
      }
      stream_.expires_never();
      auto session = std::make_shared<WsSession>(impl_, stream_.release_socket(), impl_.nextId.fetch_add(1), it->second,
                                                 std::move(slot_));
      session->Run(std::move(req));
      return;
    }
    bool keepAlive = req.keep_alive();
    unsigned version = req.version();
    auto converted = std::make_shared<HttpRequest>(Convert(req));
    converted->remoteAddress = slot_ ? slot_->address : std::string();
    if (impl_.TrustedProxy(converted->remoteAddress))
      if (std::string player = LastForwardedFor(converted->Header("x-forwarded-for")); !player.empty())
        converted->remoteAddress = std::move(player);
    converted->addressLimitsExempt = impl_.Exempt(converted->remoteAddress);
    stream_.expires_never();
    // A request its path's check refuses is answered here, taking no worker and no hash.
    if (auto refused = Answer([&] { return impl_.router.Refusal(*converted); }))
      return Respond(std::move(*refused), keepAlive, version);
    if (impl_.router.LaneFor(converted->path) == HttpLane::Hashing) {
      HashingStep step{converted->LimitKey(), false, [this, converted] { return impl_.router.Stage(*converted); }};
      return RunHashing(std::move(step), keepAlive, version);
    }
    // A request that does not fit the workers' queue, its address's share of it or its
    // credential's (one signed-in session, whatever address it comes from) is answered at once
    // and never queued.
    std::string key = converted->LimitKey();
    std::string caller = converted->Header("x-authorization");
    if (caller.empty()) caller = converted->Bearer();
    if (!impl_.work.Enter(key))
      return Write(BusyResponse("the server is busy; try again in a second"), keepAlive, version);
    if (!impl_.workByCaller.Enter(caller)) {
      impl_.work.Leave(key);
      return Write(BusyResponse("the server is busy with this session's calls; try again in a second"), keepAlive,
                   version);
    }
    asio::post(impl_.pool, [self = shared_from_this(), converted, key, caller, keepAlive, version] {
      if (self->impl_.options.beforeWork) self->impl_.options.beforeWork();
      HttpResponse response = self->Answer([&] { return self->impl_.router.Stage(*converted); });
      self->impl_.workByCaller.Leave(caller);
      self->impl_.work.Leave(key);
      self->Respond(std::move(response), keepAlive, version);
    });
  }

  static HttpResponse BusyResponse(std::string message) {
    HttpResponse r =
        HttpResponse::Json(503, protocol::backend::FailureEnvelope(protocol::BusyError(std::move(message), 1000)));
    r.headers.emplace_back("Retry-After", "1");
    return r;
  }

  template <typename Fn>
  static auto Answer(Fn&& fn) -> decltype(fn()) {
    try {
      return fn();
    } catch (const std::exception&) {
      return HttpResponse::Json(500, protocol::backend::FailureEnvelope(
                                         {protocol::ErrorCode::Internal, "server fault; nothing was changed"}));
    }
  }

  /// Writes a handler's answer on the connection's loop: a hashing step goes to the hashing lane
  /// first, a delayed answer waits on a timer.
  void Respond(HttpResponse response, bool keepAlive, unsigned version) {
    if (response.hashing) {
      HashingStep step = std::move(*response.hashing);
      return RunHashing(std::move(step), keepAlive, version);
    }
    asio::post(stream_.get_executor(),
               [self = shared_from_this(), response = std::move(response), keepAlive, version]() mutable {
                 if (response.delayMs <= 0) return self->Write(response, keepAlive, version);
                 auto timer = std::make_shared<asio::steady_timer>(self->stream_.get_executor());
                 timer->expires_after(std::chrono::milliseconds(response.delayMs));
                 timer->async_wait([self, timer, response = std::move(response), keepAlive,
                                    version](beast::error_code) { self->Write(response, keepAlive, version); });
               });
  }

  /// Password hashing runs on its own lane, so it never takes the threads everything else needs.
  /// Its places are bounded, with a share per address and a reserve for priority sign-ins; what
  /// does not fit is answered Busy at once.
  void RunHashing(HashingStep step, bool keepAlive, unsigned version) {
    if (!impl_.hashing.Enter(step.key, step.priority))
      return Respond(BusyResponse("the server is busy signing in others; try again in a second"), keepAlive, version);
    asio::post(impl_.hashPool, [self = shared_from_this(), step = std::move(step), keepAlive, version] {
      if (self->impl_.options.beforeHashing) self->impl_.options.beforeHashing();
      HttpResponse response = Answer([&] { return step.run(); });
      self->impl_.hashing.Leave(step.key);
      self->Respond(std::move(response), keepAlive, version);
    });
  }

  void Write(const HttpResponse& r, bool keepAlive, unsigned version) {
    if (r.source) return WriteInPieces(r, keepAlive, version);
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(r.status), version);
    res->set(http::field::server, "ludo-server");
    res->set(http::field::content_type, r.contentType);
    res->set(http::field::cache_control, "no-store");
    for (const auto& [k, v] : r.headers) res->set(k, v);
    res->keep_alive(keepAlive);
    res->body() = r.body;
    res->prepare_payload();
    stream_.expires_after(std::chrono::seconds(30));
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!keepAlive) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      self->DoRead();
    });
  }

  /// The head, then one piece of the body at a time: the next is read only once the last is
  /// written, so a slow reader holds one piece of the server's memory, whatever the body's size.
  void WriteInPieces(const HttpResponse& r, bool keepAlive, unsigned version) {
    struct Head {
      http::response<http::empty_body> message;
      http::response_serializer<http::empty_body> serializer{message};
    };
    auto head = std::make_shared<Head>();
    head->message.result(static_cast<http::status>(r.status));
    head->message.version(version);
    head->message.set(http::field::server, "ludo-server");
    head->message.set(http::field::content_type, r.contentType);
    head->message.set(http::field::cache_control, "no-store");
    for (const auto& [k, v] : r.headers) head->message.set(k, v);
    head->message.keep_alive(keepAlive);
    head->message.content_length(r.source->Size());
    stream_.expires_after(std::chrono::seconds(30));
    http::async_write_header(
        stream_, head->serializer,
        [self = shared_from_this(), head, source = r.source, keepAlive](beast::error_code ec, std::size_t) {
          if (ec) return;
          self->WritePiece(source, 0, keepAlive);
        });
  }

  void WritePiece(std::shared_ptr<HttpBodySource> source, std::uint64_t sent, bool keepAlive) {
    if (sent >= source->Size()) {
      if (!keepAlive) {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return;
      }
      return DoRead();
    }
    std::string_view piece = source->Next();
    if (piece.empty() || piece.size() > source->Size() - sent) {
      // The file could not be read to its announced length: end the connection, so the client
      // sees a cut answer and never takes it for a whole one.
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      return;
    }
    stream_.expires_after(std::chrono::seconds(30));
    asio::async_write(stream_, asio::buffer(piece.data(), piece.size()),
                      [self = shared_from_this(), source, sent, keepAlive](beast::error_code ec, std::size_t n) {
                        if (ec) return;
                        self->WritePiece(source, sent + n, keepAlive);
                      });
  }

  NetServer::Impl& impl_;
  beast::tcp_stream stream_;
  std::shared_ptr<ConnectionSlot> slot_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void NetServer::Impl::Accept() {
  // Waits until sockets are pending, then takes them straight from the listen queue, many a turn
  // and each with its peer's address: a socket costs one system call before its limits are known,
  // and it joins a loop's reactor only on the loop it goes to.
  acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
    if (ec || !acceptor.is_open()) return;
    for (int taken = 0; taken < 256; ++taken) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      int fd = ::accept4(acceptor.native_handle(), reinterpret_cast<sockaddr*>(&peer), &length,
                         SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        tcp::endpoint endpoint;
        if (length <= endpoint.capacity()) {
          std::memcpy(endpoint.data(), &peer, length);
          endpoint.resize(length);
        }
        Admit(fd, endpoint);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: accepting again at once would fail at once and spin. Wait a little;
        // the pending connections stay in the listen queue.
        LogWarning(std::string("out of file descriptors: accepting again in 100 ms (") + std::strerror(errno) + ")");
        acceptRetry.expires_after(std::chrono::milliseconds(100));
        acceptRetry.async_wait([this](beast::error_code e) {
          if (!e) Accept();
        });
        return;
      }
      break;  // nothing pending (or a fault of one socket): wait again
    }
    Accept();
  });
}

void NetServer::Impl::Admit(int fd, const tcp::endpoint& endpoint) {
  std::string address;
  {
    auto a = endpoint.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    address = a.to_string();
  }
  bool exempt = Exempt(address);
  if (openConnections.load() >= options.maxConnections)
    return Refuse(fd, endpoint, 503, "the server is full; try again in a minute", 60000);
  if (!exempt) {
    Millis retry{0};
    {
      std::lock_guard lock(addressMutex);
      auto it = openByAddress.find(address);
      if (it != openByAddress.end() && it->second >= options.maxConnectionsPerAddress)
        return Refuse(fd, endpoint, 429, "too many open connections from this address", 10000);
    }
    if (!newConnections.Take(address, &retry))
      return Refuse(fd, endpoint, 429, "too many new connections from this address", retry.count());
  }
  ++openConnections;
  {
    std::lock_guard lock(addressMutex);
    ++openByAddress[address];
  }
  auto slot = std::make_shared<ConnectionSlot>(*this, address);
  // The connection's loop adopts the socket (its reactor registration and options are system
  // calls): the gate's turn per socket is the accept and the limits, so a burst of new sockets
  // keeps the healthy ones behind it waiting as little as possible.
  asio::io_context& loop = NextContext();
  auto accepted = std::make_shared<AcceptedFd>(fd);
  asio::post(loop, [this, &loop, accepted, endpoint, slot = std::move(slot)]() mutable {
    beast::error_code ignored;
    tcp::socket socket = Adopt(loop, accepted->Take(), endpoint);
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(*this, std::move(socket), std::move(slot))->Run();
  });
}

/// A refused socket until it is closed, counted against the refusals in flight.
struct RefusedSocket {
  RefusedSocket(tcp::socket s, std::atomic<int>& pending) : socket(std::move(s)), pending(pending) {}
  ~RefusedSocket() { --pending; }
  RefusedSocket(const RefusedSocket&) = delete;
  RefusedSocket& operator=(const RefusedSocket&) = delete;
  tcp::socket socket;
  std::atomic<int>& pending;
};

void NetServer::Impl::Refuse(int fd, const tcp::endpoint& peer, int status, const std::string& message,
                             std::int64_t retryAfterMs) {
  if (pendingRefusals.fetch_add(1) >= kMaxPendingRefusals) {
    // Too many answers being written already: closing costs the least.
    --pendingRefusals;
    ::close(fd);
    return;
  }
  // Adopted on the refusals' loop, not here: see Admit.
  auto accepted = std::make_shared<AcceptedFd>(fd);
  asio::post(refusals, [this, accepted, peer, status, message, retryAfterMs] {
    auto refused = std::make_shared<RefusedSocket>(Adopt(refusals, accepted->Take(), peer), pendingRefusals);
    WriteRefusal(refused, status, message, retryAfterMs);
  });
}

void NetServer::Impl::WriteRefusal(std::shared_ptr<RefusedSocket> refused, int status, const std::string& message,
                                   std::int64_t retryAfterMs) {
  protocol::Error error{status == 503 ? protocol::ErrorCode::ServiceUnavailable : protocol::ErrorCode::RateLimited,
                        message, retryAfterMs};
  std::string body = protocol::backend::FailureEnvelope(error);
  auto text = std::make_shared<std::string>(
      "HTTP/1.1 " + std::to_string(status) + (status == 503 ? " Service Unavailable" : " Too Many Requests") +
      "\r\nServer: ludo-server\r\nContent-Type: application/json\r\nRetry-After: " +
      std::to_string((retryAfterMs + 999) / 1000) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  tcp::socket* s = &refused->socket;
  auto timer = std::make_shared<asio::steady_timer>(s->get_executor());
  timer->expires_after(std::chrono::seconds(2));
  timer->async_wait([s, refused](beast::error_code) {
    beast::error_code ignored;
    s->close(ignored);
  });
  asio::async_write(*s, asio::buffer(*text), [s, refused, text, timer](beast::error_code ec, std::size_t) {
    if (ec) {
      timer->cancel();
      return;
    }
    beast::error_code ignored;
    s->shutdown(tcp::socket::shutdown_send, ignored);
    // Read what the peer still sends until it closes (or the timer does), so the answer is not lost
    // to a reset.
    auto sink = std::make_shared<std::array<char, 512>>();
    auto drain = std::make_shared<std::function<void()>>();
    *drain = [s, refused, sink, drain, timer] {
      s->async_read_some(asio::buffer(*sink), [s, refused, sink, drain, timer](beast::error_code e, std::size_t) {
        if (e) {
          timer->cancel();
          *drain = nullptr;
          return;
        }
        if (*drain) (*drain)();
      });
    };
    (*drain)();
  });
}

void NetServer::Impl::Sweep() {
  int idle = std::max(1, options.idleTimeoutMs);
  // A quarter of the idle timeout, kept between 5 and 1000 ms: 2000 gives 500, 60000 gives 1000,
  // and 8 gives 5. A silent session is therefore noticed up to about one interval late.
  int interval = std::clamp(idle / 4, 5, 1000);
  sweepTimer.expires_after(std::chrono::milliseconds(interval));
  sweepTimer.async_wait([this, idle](beast::error_code ec) {
    if (ec) return;
    std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             (Clock::now() - std::chrono::milliseconds(idle)).time_since_epoch())
                             .count();
    // The authentication deadline uses the configurable clock that also stamped openedMs_, while
    // idleness above uses the steady clock; the two scales must not be mixed.
    std::int64_t authLimit = clock().count() - std::max(1, options.authDeadlineMs);
    // Sessions are collected under the lock and closed after it is released, so loops that
    // register or finish sessions are not held up. The shared pointers keep them alive in between.
    std::vector<std::shared_ptr<WsSession>> stale, unauthenticated;
    {
      std::lock_guard lock(sessionsMutex);
      for (auto& [id, weak] : sessions) {
        auto s = weak.lock();
        if (!s) continue;
        if (s->IdleSince(limit))
          stale.push_back(std::move(s));
        else if (s->UnauthenticatedSince(authLimit))
          unauthenticated.push_back(std::move(s));
      }
    }
    for (auto& s : stale) {
      LogInfo("connection closed: silent past the keep-alive timeout");
      s->Close("ClientTimeout");
    }
    for (auto& s : unauthenticated) {
      LogInfo("connection closed: not authenticated in time");
      s->Close("AuthenticationTimeout");
    }
    Sweep();
  });
}

NetServer::NetServer(NetOptions options, const HttpRouter& router)
    : impl_(std::make_unique<Impl>(std::move(options), router, std::map<std::string, WsService*>{})) {}

// The service is not owned and must outlive the server. Adding the same path again replaces the
// earlier service.
void NetServer::AddWsService(std::string path, WsService* service) { impl_->ws[std::move(path)] = service; }

NetServer::~NetServer() { Stop(); }

bool NetServer::Start(std::string& error) {
  beast::error_code ec;
  auto address = asio::ip::make_address(impl_->options.bind, ec);
  if (ec) {
    error = "not an IP address: " + impl_->options.bind;
    return false;
  }
  tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->options.port));
  impl_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // The gate takes pending sockets until none is left (see Accept): it must never block.
  if (!ec) impl_->acceptor.native_non_blocking(true, ec);
  if (ec) {
    error = "cannot listen on " + impl_->options.bind + ":" + std::to_string(impl_->options.port) + ": " + ec.message();
    return false;
  }
  impl_->boundPort = impl_->acceptor.local_endpoint().port();
  // Keep descriptors in hand for the database, the outbox and the refusals themselves: the cap on
  // open connections stays below the process's descriptor limit.
  rlimit fds{};
  if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur != RLIM_INFINITY) {
    int room = static_cast<int>(std::min<rlim_t>(fds.rlim_cur, 1 << 30)) - 128;
    if (impl_->options.maxConnections > room) {
      impl_->options.maxConnections = std::max(16, room);
      LogInfo("open connections capped at " + std::to_string(impl_->options.maxConnections) +
              " by the descriptor limit");
    }
  }
  impl_->Accept();
  impl_->Sweep();
  impl_->started = true;
  for (auto& ioc : impl_->iocs)
    impl_->netThreads.emplace_back([ctx = ioc.get()] {
      RunsLoop(ctx);  // the rooms' timers made on this thread run on its loop
      ctx->run();
      RunsLoop(nullptr);
    });
  impl_->netThreads.emplace_back([impl = impl_.get()] { impl->gate.run(); });
  impl_->netThreads.emplace_back([impl = impl_.get()] {
    YieldToHealthyWork();
    impl->refusals.run();
  });
  return true;
}

int NetServer::port() const { return impl_->boundPort; }
TaskRunner& NetServer::tasks() { return *impl_; }

void NetServer::Stop() {
  if (!impl_->started || impl_->stopped) return;
  impl_->stopped = true;
  Impl* impl = impl_.get();
  asio::post(*impl->iocs[0], [impl] {
    for (auto& [path, service] : impl->ws) service->OnShutdown();
    asio::post(impl->gate, [impl] {
      beast::error_code ec;
      impl->acceptor.close(ec);
      impl->acceptRetry.cancel();
    });
    impl->sweepTimer.cancel();
    std::vector<std::shared_ptr<WsSession>> all;
    {
      std::lock_guard lock(impl->sessionsMutex);
      for (auto& [id, weak] : impl->sessions)
        if (auto s = weak.lock()) all.push_back(std::move(s));
    }
    for (auto& s : all) s->Close("ServerShutdown");
    // Wait, bounded, for the close handshakes before stopping the loops.
    auto deadline = Clock::now() + std::chrono::seconds(3);
    auto timer = std::make_shared<asio::steady_timer>(*impl->iocs[0]);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [impl, deadline, timer, poll] {
      bool empty;
      {
        std::lock_guard lock(impl->sessionsMutex);
        empty = impl->sessions.empty();
      }
      if (empty || Clock::now() > deadline) {
        for (auto& g : impl->guards) g.reset();
        for (auto& ioc : impl->iocs) ioc->stop();
        impl->gateGuard.reset();
        impl->refusalsGuard.reset();
        impl->gate.stop();
        impl->refusals.stop();
        *poll = nullptr;
        return;
      }
      timer->expires_after(std::chrono::milliseconds(10));
      timer->async_wait([poll](beast::error_code) {
        if (*poll) (*poll)();
      });
    };
    (*poll)();
  });
  for (auto& t : impl_->netThreads)
    if (t.joinable()) t.join();
  impl_->pool.join();
  impl_->hashPool.join();
}

}  // namespace ludo::server
