/*
 * Splits an address text at its last colon and accepts it only with a non-empty host and a port
 * within range.
 */
#include "services/net/ServerAddress.h"

#include <charconv>

namespace services::net {

std::optional<ServerAddress> ServerAddress::Parse(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return std::nullopt;
  int port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, port);
  // from_chars stops at the first non-digit, so "host:80x" fails on end != last.
  if (ec != std::errc() || end != last || port < 1 || port > 65535) return std::nullopt;
  return ServerAddress{text.substr(0, colon), port};
}

}  // namespace services::net
