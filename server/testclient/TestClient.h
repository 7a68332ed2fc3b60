#pragma once
// Protocol-level clients for tests and the load tool: a WebSocket client that many instances
// share one event loop with, and a blocking HTTP call. The networking library stays in the .cpp.
#include <boost/json/object.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ludo::testclient {

/// The event loop that WsClients share; pumped by whoever waits.
class TestIo {
 public:
  TestIo();
  ~TestIo();
  /// Runs the loop until pred() is true or timeoutMs passed; returns pred().
  bool RunUntil(const std::function<bool()>& pred, int timeoutMs);
  /// Runs the loop for about ms milliseconds.
  void RunFor(int ms);
  /// Runs every handler that is ready now, without waiting.
  void Poll();
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

/// One WebSocket connection speaking JSON text frames.
class WsClient {
 public:
  explicit WsClient(TestIo& io);
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  /// Connects to ws://host:port/path (with `headers` in the opening handshake); false (and error
  /// set) on failure or timeout.
  /// From the local address `from` when given (any of 127.0.0.0/8 on loopback).
  bool Connect(const std::string& host, int port, const std::string& path, std::string* error = nullptr,
               int timeoutMs = 5000, const std::map<std::string, std::string>& headers = {},
               const std::string& from = "");
  /// Queues a text frame.
  void Send(std::string text);
  void Send(const boost::json::object& message);
  /// Queues a binary frame (which the server refuses).
  void SendBinary(std::string bytes);
  /// The next received text, waiting at most timeoutMs.
  std::optional<std::string> Receive(int timeoutMs);
  /// The first queued or arriving message whose "op" is op (earlier others stay queued).
  std::optional<boost::json::object> ReceiveOp(std::string_view op, int timeoutMs);
  /// True if a message with that op arrives within timeoutMs (it is consumed).
  bool Got(std::string_view op, int timeoutMs) { return ReceiveOp(op, timeoutMs).has_value(); }
  /// Drops every queued message.
  void ClearInbox();
  std::size_t InboxSize() const;
  /// Instead of queuing, hand every message to fn (load tool).
  void SetHandler(std::function<void(std::string_view)> fn);
  /// Starts a clean close.
  void Close();
  /// Waits until the server closed the connection.
  bool WaitClosed(int timeoutMs);
  bool closed() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  TestIo& io_;
};

/// The answer of an HTTP call; status 0 when the connection failed.
struct HttpResult {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  ///< lower-case names
  /// The body parsed as an object (empty on failure).
  boost::json::object Json() const;
};

/// A blocking HTTP/1.1 request to host:port, from the local address `from` when given (any of
/// 127.0.0.0/8 on loopback: many clients of one machine).
HttpResult HttpCall(const std::string& host, int port, const std::string& method, const std::string& target,
                    const std::string& body = "", const std::map<std::string, std::string>& headers = {},
                    int timeoutMs = 10000, const std::string& from = "");

}  // namespace ludo::testclient
