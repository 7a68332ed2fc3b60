#include "services/net/LinkRules.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace services::net {

namespace {

constexpr std::string_view kLostLink = "connection lost";
constexpr std::string_view kUnreachable = "cannot reach the server";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

namespace close_cause {

std::string LostLink(std::string_view detail) {
  return std::string(kLostLink) + (detail.empty() ? "" : ": ") + std::string(detail);
}

std::string Unreachable(std::string_view detail) {
  return std::string(kUnreachable) + (detail.empty() ? "" : ": ") + std::string(detail);
}

bool IsLostLink(std::string_view cause) { return StartsWith(cause, kLostLink); }

bool IsUnreachable(std::string_view cause) { return StartsWith(cause, kUnreachable); }

bool IsRefused(std::string_view cause) {
  std::string lower(cause);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return StartsWith(lower, kUnreachable) && lower.find("refused") != std::string::npos;
}

}  // namespace close_cause

void StartKeepAlive(WsChannel& channel, long long serviceIdleMs, std::function<std::string(std::int64_t t)> ping) {
  channel.KeepAlive(
      [ping = std::move(ping)] {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return ping(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
      },
      NetIo::KeepAliveIntervalMs(serviceIdleMs));
}

}  // namespace services::net
