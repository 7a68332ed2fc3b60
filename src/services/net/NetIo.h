#pragma once
// The network thread of one client: HTTP requests and WebSocket channels run there; every result
// is delivered on the game's thread when the owner calls Service(). The networking library stays
// inside NetIo.cpp.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "services/net/MainThreadQueue.h"
#include "services/net/ServerAddress.h"

namespace services::net {

/// The answer to one HTTP request. `transportError` is set when no answer came at all.
struct HttpResponse {
  int status = 0;
  std::string body;
  std::string transportError;
  bool ok() const { return transportError.empty(); }
};

/// What a WebSocket channel reports (always on the game's thread, in this order: opened or closed
/// once, texts in arrival order, closed once at the end).
struct WsHandlers {
  std::function<void()> onOpen;
  std::function<void(std::string text)> onText;
  std::function<void(std::string reason)> onClosed;
};

/// One WebSocket connection.
class WsChannel {
 public:
  virtual ~WsChannel() = default;
  /// Queues a text frame (dropped when the channel is not open).
  virtual void Send(std::string text) = 0;
  /// Closes the connection; onClosed follows.
  virtual void Close() = 0;
  /// Sends `text` every `intervalMs` of wall time while open (transport keep-alive).
  virtual void KeepAlive(std::function<std::string()> text, int intervalMs) = 0;
};

/// Owns the network thread. Destroying it stops the thread and drops every pending callback.
class NetIo {
 public:
  NetIo();
  ~NetIo();
  NetIo(const NetIo&) = delete;
  NetIo& operator=(const NetIo&) = delete;

  /// Sends one HTTP request (GET when body is empty and method is "GET", else POST with a JSON body).
  void Http(const std::string& method, const ServerAddress& address, const std::string& target,
            const std::map<std::string, std::string>& headers, std::string body,
            std::function<void(HttpResponse)> done);
  /// Opens a WebSocket to `path`.
  std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path,
                                           WsHandlers handlers);
  /// Runs the results that arrived since the last call; returns how many.
  size_t Service() { return queue.Drain(); }
  /// Seconds before a request without an answer fails.
  static constexpr int kRequestTimeoutSeconds = 15;

 private:
  struct Impl;
  MainThreadQueue queue;
  std::unique_ptr<Impl> impl;
};

}  // namespace services::net
