#include "server/net/HttpTypes.h"

#include <arpa/inet.h>

namespace ludo::server {

std::string HttpRequest::Bearer() const {
  std::string h = Header("authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme is matched case-sensitively and needs at least one character after it; otherwise
  // the result is empty.
  if (h.size() > kScheme.size() && h.compare(0, kScheme.size(), kScheme) == 0) return h.substr(kScheme.size());
  return {};
}

std::string LastForwardedFor(const std::string& header) {
  std::size_t comma = header.rfind(',');
  std::string last = header.substr(comma == std::string::npos ? 0 : comma + 1);
  const auto first = last.find_first_not_of(" \t");
  const auto end = last.find_last_not_of(" \t");
  if (first == std::string::npos) return {};
  last = last.substr(first, end - first + 1);
  unsigned char bytes[16];
  if (inet_pton(AF_INET, last.c_str(), bytes) == 1 || inet_pton(AF_INET6, last.c_str(), bytes) == 1) return last;
  return {};
}

std::string UrlDecode(std::string_view text, bool form) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // "%41" gives 4 * 16 + 1 = 65, which is 'A'. A % without two hex digits after it is kept as it
    // stands.
    if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else if (c == '+' && form) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::map<std::string, std::string> ParseQuery(std::string_view text) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size() && !text.empty()) {
    std::size_t amp = text.find('&', pos);
    // The text is split at & and = before decoding, so an escaped %26 stays inside its value.
    std::string_view part = text.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      std::string key = UrlDecode(part.substr(0, eq), true);
      std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(part.substr(eq + 1), true);
      // emplace keeps the first value of a repeated key: a=1&a=2 gives 1.
      out.emplace(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return out;
}

bool IsLoopback(std::string_view address) {
  std::string text(address);
  if (text == "localhost") return true;
  // An IPv4 address mapped into IPv6 loses its prefix here, so that the IPv4 test below can read
  // it.
  if (text.size() > 7 && text.compare(0, 7, "::ffff:") == 0) text = text.substr(7);
  in_addr v4{};
  // Only the top byte decides, so the whole 127 block counts as loopback.
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// Both kinds of quote are escaped too, so the result also fits inside a quoted attribute.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace ludo::server
