#pragma once
// Maps request paths to handlers. Handlers run on worker threads and may block on the store.
#include <functional>
#include <string>
#include <vector>

#include "server/net/HttpTypes.h"

namespace ludo::server {

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

/// Which threads run a handler: the general workers, or the small bounded pool for the handlers
/// that hash passwords, so that slow hashing can never take the threads everything else needs.
enum class HttpLane { General, Hashing };

class HttpRouter {
 public:
  /// Exact path match.
  void Add(std::string path, HttpHandler handler, HttpLane lane = HttpLane::General);
  /// Any path starting with prefix (the longest registered prefix wins).
  void AddPrefix(std::string prefix, HttpHandler handler);
  /// Answers a request; 404 with an UnknownOperation body when nothing matches. A handler's
  /// hashing step is run here, on the caller's thread.
  HttpResponse Handle(const HttpRequest& request) const;
  /// The handler's own answer, which may still be a hashing step (the network front runs those
  /// on its hashing lane).
  HttpResponse Stage(const HttpRequest& request) const;
  /// The lane of the handler a path reaches (General unless an exact path says otherwise).
  HttpLane LaneFor(const std::string& path) const;

 private:
  struct Exact {
    std::string path;
    HttpHandler handler;
    HttpLane lane;
  };
  std::vector<Exact> exact_;
  std::vector<std::pair<std::string, HttpHandler>> prefixes_;
};

}  // namespace ludo::server
