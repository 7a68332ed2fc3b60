#include "server/net/HttpRouter.h"

#include "protocol/BackendMessages.h"

namespace ludo::server {

void HttpRouter::Add(std::string path, HttpHandler handler, HttpLane lane) {
  exact_.push_back({std::move(path), std::move(handler), lane});
}

// Scans in the same order as Handle, so for a path added twice both settle on the first entry.
HttpLane HttpRouter::LaneFor(const std::string& path) const {
  for (const auto& e : exact_)
    if (e.path == path) return e.lane;
  return HttpLane::General;
}
void HttpRouter::AddPrefix(std::string prefix, HttpHandler handler) {
  prefixes_.emplace_back(std::move(prefix), std::move(handler));
}

void HttpRouter::AddCheck(std::string path, HttpCheck check) {
  checks_.emplace_back(std::move(path), std::move(check));
}

std::optional<HttpResponse> HttpRouter::Refusal(const HttpRequest& request) const {
  for (const auto& [path, check] : checks_)
    if (path == request.path) return check(request);
  return std::nullopt;
}

HttpResponse HttpRouter::Handle(const HttpRequest& request) const {
  if (auto refused = Refusal(request)) return std::move(*refused);
  HttpResponse r = Stage(request);
  while (r.hashing) {
    auto step = std::move(r.hashing);
    r = step->run();
  }
  return r;
}

HttpResponse HttpRouter::Stage(const HttpRequest& request) const {
  for (const auto& e : exact_)
    if (e.path == request.path) return e.handler(request);
  const HttpHandler* best = nullptr;
  std::size_t bestLen = 0;
  for (const auto& [prefix, handler] : prefixes_) {
    if (request.path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLen) {
      best = &handler;
      bestLen = prefix.size();
    }
  }
  if (best != nullptr) return (*best)(request);
  return HttpResponse::Json(404, protocol::backend::FailureEnvelope(
                                     {protocol::ErrorCode::UnknownOperation, "no such endpoint: " + request.path}));
}

}  // namespace ludo::server
