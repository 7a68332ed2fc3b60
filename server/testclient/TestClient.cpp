// The only translation unit of the test clients that includes the networking library.
#include "server/testclient/TestClient.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <chrono>

namespace ludo::testclient {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

/// Binds an open socket to a local address, its port left for connect to choose: a bind to port 0
/// would search the whole port range under a lock for every socket, which a client opening
/// thousands of sockets a second pays for with most of its CPU.
void BindFrom(tcp::socket& socket, const asio::ip::address& local, beast::error_code& ec) {
  int one = 1;
  ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  socket.bind(tcp::endpoint(local, 0), ec);
}

}  // namespace

// The guard counts as pending work. Without it the loop would stop as soon as no operation was
// waiting, and later waits would return at once without running anything.
struct TestIo::Impl {
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard{ioc.get_executor()};
};

TestIo::TestIo() : impl_(std::make_unique<Impl>()) {}
TestIo::~TestIo() {
  impl_->guard.reset();
  impl_->ioc.stop();
}

// The predicate is tested before the clock, so a timeout of 0 still finds a condition that already
// holds. Handlers of every client on this loop run here, not just those of the waiting one.
bool TestIo::RunUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    auto now = Clock::now();
    if (now >= deadline) return false;
    // Runs at most one handler and then returns to the predicate, so the wait ends right after the
    // handler that fulfils it.
    impl_->ioc.run_one_for(deadline - now);
  }
  return true;
}

void TestIo::RunFor(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) impl_->ioc.run_one_until(deadline);
}

void TestIo::Poll() { impl_->ioc.poll(); }

// The state of one connection, held by shared_ptr because pending reads and writes capture it: it
// lives until their handlers have run, even if the WsClient is gone by then.
struct WsClient::Impl : std::enable_shared_from_this<WsClient::Impl> {
  explicit Impl(asio::io_context& ioc) : ws(ioc) {}
  websocket::stream<tcp::socket> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> inbox;
  std::deque<std::string> outbox;
  std::deque<bool> binaryFront;  ///< empty, or one entry a queued frame: true for binary
  bool writing = false;
  bool open = false;
  bool closed = false;
  std::function<void(std::string_view)> handler;

  // Keeps one read pending at a time; each message starts the next read. Any read error, a normal
  // close included, ends the chain and sets closed, which is what the waiting methods look at.
  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->closed = true;
        self->open = false;
        return;
      }
      std::string text = beast::buffers_to_string(self->buffer.data());
      // Without this the next message would be appended to the one just taken.
      self->buffer.consume(self->buffer.size());
      if (self->handler)
        self->handler(text);
      else
        self->inbox.push_back(std::move(text));
      self->Read();
    });
  }
  // Sends the queue one frame at a time, since a Beast stream allows a single write in flight.
  // Frames queued before the connection is open stay here until Connect calls this.
  void Write() {
    if (writing || outbox.empty() || !open) return;
    writing = true;
    ws.text(!binaryFront.empty() ? !binaryFront.front() : true);
    // The buffer points into the front string, so the frame is removed only once the write has
    // finished. Adding to the back of a deque leaves that string in place.
    ws.async_write(asio::buffer(outbox.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing = false;
      if (ec) return;
      self->outbox.pop_front();
      if (!self->binaryFront.empty()) self->binaryFront.pop_front();
      self->Write();
    });
  }
};

WsClient::WsClient(TestIo& io) : impl_(std::make_shared<Impl>(io.impl().ioc)), io_(io) {}

// The handler is dropped first so that a message still on its way cannot call into the owner's
// state. Closing the socket then ends the pending read, which releases its hold on Impl when the
// loop runs.
WsClient::~WsClient() {
  beast::error_code ec;
  impl_->handler = nullptr;
  impl_->ws.next_layer().close(ec);
}

bool WsClient::Connect(const std::string& host, int port, const std::string& path, std::string* error, int timeoutMs,
                       const std::map<std::string, std::string>& headers, const std::string& from) {
  beast::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address(host, ec), static_cast<unsigned short>(port));
  if (ec) {
    if (error) *error = "bad address";
    return false;
  }
  if (!from.empty()) {
    auto local = asio::ip::make_address(from, ec);
    if (!ec) impl_->ws.next_layer().open(endpoint.protocol(), ec);
    if (!ec) BindFrom(impl_->ws.next_layer(), local, ec);
    if (ec) {
      if (error) *error = "cannot connect from " + from + ": " + ec.message();
      return false;
    }
  }
  bool done = false;
  beast::error_code result;
  auto impl = impl_;
  if (!headers.empty())
    impl->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
      for (const auto& [name, value] : headers) req.set(name, value);
    }));
  impl->ws.next_layer().async_connect(endpoint, [impl, host, port, path, &done, &result](beast::error_code cec) {
    if (cec) {
      result = cec;
      done = true;
      return;
    }
    beast::error_code ignored;
    impl->ws.next_layer().set_option(tcp::no_delay(true), ignored);
    impl->ws.read_message_max(1 << 20);
    impl->ws.async_handshake(host + ":" + std::to_string(port), path, [&done, &result](beast::error_code hec) {
      result = hec;
      done = true;
    });
  });
  if (!io_.RunUntil([&] { return done; }, timeoutMs)) {
    impl->ws.next_layer().close(ec);
    io_.RunUntil([&] { return done; }, 1000);
    if (error) *error = "timed out";
    return false;
  }
  if (result) {
    if (error) *error = result.message();
    return false;
  }
  impl->open = true;
  impl->Read();
  impl->Write();
  return true;
}

void WsClient::Send(std::string text) {
  impl_->outbox.push_back(std::move(text));
  // Once kinds are being tracked, text frames need an entry too, or the two queues would fall out
  // of step.
  if (!impl_->binaryFront.empty()) impl_->binaryFront.push_back(false);
  impl_->Write();
}

// With two text frames waiting and no kinds tracked, the marks become false, false, true. When
// both queues have drained, plain text sending needs no marks again.
void WsClient::SendBinary(std::string bytes) {
  // Mark every queued frame from now on with its kind.
  while (impl_->binaryFront.size() < impl_->outbox.size()) impl_->binaryFront.push_back(false);
  impl_->outbox.push_back(std::move(bytes));
  impl_->binaryFront.push_back(true);
  impl_->Write();
}

void WsClient::Send(const json::object& message) { Send(json::serialize(message)); }

std::optional<std::string> WsClient::Receive(int timeoutMs) {
  // A closed connection ends the wait early, but messages that arrived before the close are still
  // handed out.
  io_.RunUntil([&] { return !impl_->inbox.empty() || impl_->closed; }, timeoutMs);
  if (impl_->inbox.empty()) return std::nullopt;
  std::string t = std::move(impl_->inbox.front());
  impl_->inbox.pop_front();
  return t;
}

std::optional<json::object> WsClient::ReceiveOp(std::string_view op, int timeoutMs) {
  // Kept across calls of scan, so a message that did not match is not parsed again each time the
  // loop wakes.
  std::size_t scanned = 0;
  std::optional<json::object> found;
  auto scan = [&] {
    for (; scanned < impl_->inbox.size(); ++scanned) {
      boost::system::error_code ec;
      json::value v = json::parse(impl_->inbox[scanned], ec);
      if (!ec && v.is_object() && v.as_object().contains("op") && v.at("op").is_string() &&
          v.at("op").as_string() == op) {
        found = v.as_object();
        impl_->inbox.erase(impl_->inbox.begin() + static_cast<long>(scanned));
        return true;
      }
    }
    return impl_->closed;
  };
  io_.RunUntil(scan, timeoutMs);
  // Only when nothing was found: another scan after a hit would take a second matching message out
  // of the inbox.
  if (!found) scan();
  return found;
}

void WsClient::ClearInbox() { impl_->inbox.clear(); }
std::size_t WsClient::InboxSize() const { return impl_->inbox.size(); }
void WsClient::SetHandler(std::function<void(std::string_view)> fn) { impl_->handler = std::move(fn); }

void WsClient::Close() {
  if (!impl_->open) return;
  // Cleared at once so that no further frame is started and a second Close does nothing; closed
  // turns true later, when the pending read ends.
  impl_->open = false;
  impl_->ws.async_close(websocket::close_code::normal, [impl = impl_](beast::error_code) {});
}

// True for any end of the connection, including our own Close or a network error. Before a
// successful Connect no read is running, so it waits the full time and returns false.
bool WsClient::WaitClosed(int timeoutMs) {
  return io_.RunUntil([&] { return impl_->closed; }, timeoutMs);
}
bool WsClient::closed() const { return impl_->closed; }

json::object HttpResult::Json() const {
  boost::system::error_code ec;
  json::value v = json::parse(body, ec);
  if (ec || !v.is_object()) return {};
  return v.as_object();
}

HttpResult HttpCall(const std::string& host, int port, const std::string& method, const std::string& target,
                    const std::string& body, const std::map<std::string, std::string>& headers, int timeoutMs,
                    const std::string& from) {
  HttpResult out;
  asio::io_context ioc{1};
  beast::tcp_stream stream(ioc);
  beast::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address(host, ec), static_cast<unsigned short>(port));
  if (ec) return out;
  if (!from.empty()) {
    auto local = asio::ip::make_address(from, ec);
    if (!ec) stream.socket().open(endpoint.protocol(), ec);
    if (!ec) BindFrom(stream.socket(), local, ec);
    if (ec) return out;
  }
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, host + ":" + std::to_string(port));
  req.set(http::field::content_type, "application/json");
  for (const auto& [k, v] : headers) req.set(k, v);
  req.body() = body;
  req.prepare_payload();
  req.keep_alive(false);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(16 << 20);
  stream.expires_after(std::chrono::milliseconds(timeoutMs));
  stream.async_connect(endpoint, [&](beast::error_code cec) {
    if (cec) return;
    http::async_write(stream, req, [&](beast::error_code wec, std::size_t) {
      if (wec) return;
      http::async_read(stream, buffer, parser, [&](beast::error_code rec, std::size_t) {
        if (rec) return;
        auto& res = parser.get();
        out.status = static_cast<int>(res.result_int());
        out.body = res.body();
        for (const auto& f : res) {
          std::string name(f.name_string());
          for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          out.headers[name] = std::string(f.value());
        }
      });
    });
  });
  ioc.run();
  return out;
}

}  // namespace ludo::testclient
