#pragma once
// Maps request paths to handlers. Handlers run on worker threads and may block on the store.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/net/HttpTypes.h"

namespace ludo::server {

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
/// A check before a handler, cheap enough for the network thread (no store, no hash): an answer
/// from it (a refusal) is the request's answer and the handler never runs.
using HttpCheck = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

/// Which threads run a handler: the general workers, or the small bounded pool for the handlers
/// that hash passwords, so that slow hashing can never take the threads everything else needs.
enum class HttpLane { General, Hashing };

class HttpRouter {
 public:
  /// Exact path match.
  void Add(std::string path, HttpHandler handler, HttpLane lane = HttpLane::General);
  /// Any path starting with prefix (the longest registered prefix wins).
  void AddPrefix(std::string prefix, HttpHandler handler);
  /// A check for an exact path, run before its handler (one check a path).
  void AddCheck(std::string path, HttpCheck check);
  /// The check's refusal of a request, if any (the network front runs this on its own thread,
  /// before a request takes a worker's place).
  std::optional<HttpResponse> Refusal(const HttpRequest& request) const;
  /// Answers a request; 404 with an UnknownOperation body when nothing matches. The path's check
  /// and a handler's hashing step are run here, on the caller's thread.
  HttpResponse Handle(const HttpRequest& request) const;
  /// The handler's own answer, which may still be a hashing step (the network front runs those
  /// on its hashing lane). The path's check is not run here: the caller has run Refusal.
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
  std::vector<std::pair<std::string, HttpCheck>> checks_;
};

}  // namespace ludo::server
