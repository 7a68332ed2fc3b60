#pragma once
// The transport seam of the client's network library: HTTP requests and WebSocket channels whose
// results are delivered on the game's thread when the owner calls Service(). SocketNetIo is the
// real one (a network thread and sockets); tests put an in-memory one in its place.
#include <functional>
#include <map>
#include <memory>
#include <string>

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
  /// Sends `text` every `intervalMs` while open (the keep-alive the service answers). From then
  /// on a channel that hears nothing for SilenceLimitMs(intervalMs) closes itself with
  /// kSilentLinkReason: a dead link is noticed in seconds, not after TCP's retransmission backoff.
  virtual void KeepAlive(std::function<std::string()> text, int intervalMs) = 0;
};

/// The transport of one client.
class NetIo {
 public:
  virtual ~NetIo() = default;

  /// Sends one HTTP request (GET when method is "GET", else POST with a JSON body).
  virtual void Http(const std::string& method, const ServerAddress& address, const std::string& target,
                    const std::map<std::string, std::string>& headers, std::string body,
                    std::function<void(HttpResponse)> done) = 0;
  /// Opens a WebSocket to `path`. `headers` go with the opening handshake where the transport can
  /// send them (UpgradeHeaders()); they may hold secrets and are never logged.
  virtual std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path,
                                                   WsHandlers handlers,
                                                   const std::map<std::string, std::string>& headers) = 0;
  std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path, WsHandlers handlers) {
    return OpenWebSocket(address, path, std::move(handlers), {});
  }
  /// Whether OpenWebSocket sends its headers (a browser's sockets cannot).
  virtual bool UpgradeHeaders() const { return true; }
  /// Runs the results that arrived since the last call; returns how many.
  virtual size_t Service() = 0;
  /// The transport's clock in milliseconds (monotonic; the virtual clock in tests).
  virtual double NowMs() const = 0;
  /// Runs fn on the game's thread, inside Service(), `ms` from now on the transport's clock.
  /// Pending calls are dropped with the transport.
  virtual void After(int ms, std::function<void()> fn) = 0;

  /// Seconds before a request without an answer fails.
  static constexpr int kRequestTimeoutSeconds = 15;
  /// Seconds a connection attempt may take: an attempt into a dead link fails soon and the next
  /// one goes out fresh, so a returning link is used at once.
  static constexpr int kConnectTimeoutSeconds = 3;
  /// The keep-alive interval for a service that drops a connection silent for `serviceIdleMs`:
  /// a quarter of that, and at most 2 s, so that a dead link is noticed within a few seconds.
  static constexpr int KeepAliveIntervalMs(long long serviceIdleMs) {
    long long quarter = serviceIdleMs > 0 ? serviceIdleMs / 4 : 5000;
    return static_cast<int>(quarter < 2000 ? quarter : 2000);
  }
  /// How long a keep-alive may wait for its answer before the link counts as lost.
  static constexpr int kKeepAliveAnswerMs = 4000;
  /// The silence after which a channel with keep-alive closes itself.
  static constexpr int SilenceLimitMs(int intervalMs) { return intervalMs + kKeepAliveAnswerMs; }
  /// The onClosed reason of a channel that heard nothing for its silence limit.
  static constexpr const char* kSilentLinkReason = "connection lost: no answer from the server";
};

/// The transport over real sockets (defined in SocketNetIo.cpp).
std::unique_ptr<NetIo> MakeSocketNetIo();

}  // namespace services::net
