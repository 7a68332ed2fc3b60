#pragma once
// Plain HTTP request and response records, so handlers never see the networking library.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ludo::server {

/// A parsed request as a handler sees it.
struct HttpRequest {
  std::string method;                          ///< "GET", "POST", ...
  std::string path;                            ///< decoded path without the query
  std::map<std::string, std::string> query;    ///< decoded query parameters
  std::map<std::string, std::string> headers;  ///< lower-case names
  std::string body;
  /// The peer's IP address as text ("127.0.0.1"); empty when unknown.
  std::string remoteAddress;
  /// The operator exempted this address from the per-address limits (--address-limit-exempt).
  bool addressLimitsExempt = false;
  /// The key per-address limits use: the address, or empty when exempt (no per-address limit).
  std::string LimitKey() const { return addressLimitsExempt ? std::string() : remoteAddress; }
  /// Value of a header (lower-case name), or empty.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  /// The credential of an "Authorization: Bearer X" header, or empty.
  std::string Bearer() const;
};

/// The player's address a proxy in front appended to an X-Forwarded-For header: its last entry
/// (what came before it, the client may have written itself), or empty when that is no IP address.
std::string LastForwardedFor(const std::string& header);

/// A body sent in pieces (a large file) instead of held whole: the connection asks for the next
/// piece only once the last one is written, so a slow reader keeps one piece in memory.
class HttpBodySource {
 public:
  virtual ~HttpBodySource() = default;
  /// The whole body's length (the Content-Length).
  virtual std::uint64_t Size() const = 0;
  /// The next piece, valid until the next call; empty at the end or when the rest cannot be read
  /// (the connection then ends short of Size and the client sees a cut answer, never a wrong one).
  virtual std::string_view Next() = 0;
};

struct HttpResponse;

/// The rest of a request's work that hashes a password: it runs on the hashing lane, whose
/// places are bounded (priority work keeps a reserved share); when it does not fit, the answer is
/// Busy at once.
struct HashingStep {
  std::string key;  ///< the share it counts against (the address; empty: none)
  bool priority = false;
  std::function<HttpResponse()> run;
};

/// What a handler answers.
struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  /// Not the answer yet: the answer is what this step returns on the hashing lane.
  std::shared_ptr<HashingStep> hashing;
  /// The answer is written this much later, holding no thread (an answer that must take as long
  /// as a password check without doing one).
  std::int64_t delayMs = 0;
  /// Set instead of body for an answer sent in pieces.
  std::shared_ptr<HttpBodySource> source = {};

  static HttpResponse Later(HashingStep step) {
    HttpResponse r;
    r.hashing = std::make_shared<HashingStep>(std::move(step));
    return r;
  }

  static HttpResponse Json(int status, std::string body) { return Of(status, "application/json", std::move(body)); }
  static HttpResponse Html(int status, std::string body) {
    return Of(status, "text/html; charset=utf-8", std::move(body));
  }
  static HttpResponse Text(int status, std::string body) {
    return Of(status, "text/plain; charset=utf-8", std::move(body));
  }
  static HttpResponse Of(int status, std::string contentType, std::string body) {
    HttpResponse r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
  }
};

/// Percent-decoding of a URL component ("+" as space when form is true).
std::string UrlDecode(std::string_view text, bool form);
/// Parses "a=1&b=2" into a map.
std::map<std::string, std::string> ParseQuery(std::string_view text);
/// True for an IPv4 address in 127.0.0.0/8, "::1" and "localhost" (an address that only this
/// machine can reach).
bool IsLoopback(std::string_view address);
/// Escapes a text for HTML.
std::string HtmlEscape(std::string_view text);

}  // namespace ludo::server
