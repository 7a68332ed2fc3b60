#pragma once
// Maps request paths to handlers. Handlers run on worker threads and may block on the store.
#include <functional>
#include <string>
#include <vector>

#include "server/net/HttpTypes.h"

namespace ludo::server {

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpRouter {
 public:
  /// Exact path match.
  void Add(std::string path, HttpHandler handler);
  /// Any path starting with prefix (the longest registered prefix wins).
  void AddPrefix(std::string prefix, HttpHandler handler);
  /// Answers a request; 404 with an UnknownOperation body when nothing matches.
  HttpResponse Handle(const HttpRequest& request) const;

 private:
  std::vector<std::pair<std::string, HttpHandler>> exact_;
  std::vector<std::pair<std::string, HttpHandler>> prefixes_;
};

}  // namespace ludo::server
