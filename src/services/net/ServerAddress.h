#pragma once
#include <optional>
#include <string>

namespace services::net {

/// Where the services listen: one host and port serve HTTP and the WebSocket paths.
struct ServerAddress {
  std::string host = "127.0.0.1";
  int port = 0;
  /// Parses "HOST:PORT" (a port of 1..65535); nullopt otherwise.
  static std::optional<ServerAddress> Parse(const std::string& text);
  std::string ToString() const { return host + ":" + std::to_string(port); }
};

}  // namespace services::net
