#pragma once
// The seam between the WebSocket transport and the services: a service sees a Connection it can
// send texts to and close, and hands back a ConnectionHandler for what arrives. A connection's
// handler calls run on that connection's network thread, one at a time; different connections may
// run on different threads, so a service locks its shared state. Send and Close may be called from
// any thread; what is sent to one connection arrives in the order Send was called.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ludo::server {

/// One open WebSocket connection.
class Connection {
 public:
  virtual ~Connection() = default;
  /// Queues a text frame. Over the queue limit the connection is closed as a slow consumer.
  virtual void Send(std::shared_ptr<const std::string> text) = 0;
  void Send(std::string text) { Send(std::make_shared<const std::string>(std::move(text))); }
  /// Sends {"op":"disconnected","cause":cause} (unless cause is empty) and closes. OnClosed follows.
  virtual void Close(std::string_view cause) = 0;
  /// A process-unique id.
  virtual std::uint64_t Id() const = 0;
  /// The service accepted the peer's credentials: the deadline for unauthenticated sockets no
  /// longer applies.
  virtual void MarkAuthenticated() {}
  /// A header of the opening handshake (`name` in lower case), empty when it was not sent. Headers
  /// may carry credentials: a service never logs them.
  virtual std::string Header(std::string_view name) const { return {}; }
};

/// What a service does with one connection's traffic.
class ConnectionHandler {
 public:
  virtual ~ConnectionHandler() = default;
  /// One received text frame.
  virtual void OnMessage(std::string_view text) = 0;
  /// The connection is gone (either side, any cause); called exactly once, last.
  virtual void OnClosed() = 0;
};

/// A service reachable at one WebSocket path.
class WsService {
 public:
  virtual ~WsService() = default;
  virtual std::unique_ptr<ConnectionHandler> OnOpen(std::shared_ptr<Connection> connection) = 0;
  /// Called on shutdown before the connections are closed with cause "ServerShutdown".
  virtual void OnShutdown() {}
};

/// Runs work off and on the network thread.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  /// Runs fn on a worker thread (database calls, password hashing).
  virtual void RunBlocking(std::function<void()> fn) = 0;
  /// Runs fn on a worker thread when it fits the workers' bounded queue and key's share of it (an
  /// account, an address; empty: no share); false, and fn dropped, when it does not: the caller
  /// answers Busy. Work a client asks for goes this way; the server's own work uses RunBlocking.
  virtual bool TryRunBlocking(const std::string& key, std::function<void()> fn) {
    (void)key;
    RunBlocking(std::move(fn));
    return true;
  }
  /// Runs fn on a network thread.
  virtual void PostToNet(std::function<void()> fn) = 0;
};

}  // namespace ludo::server
