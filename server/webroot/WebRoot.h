#pragma once
#include <string>

#include "server/net/HttpRouter.h"
#include "server/net/HttpTypes.h"

namespace ludo::server {

/// Serves the game built for the browser from one folder: `/` is its ludo.html, every other file
/// by its name, so the page and its calls to this server share one origin. A file with a `.gz`
/// twin is sent compressed to browsers that accept gzip. Every answer carries an ETag and "no-cache",
/// so a browser keeps the files but asks each load whether they changed (304 when not): the names
/// are not versioned, and a new build reaches players at once.
class WebRoot {
 public:
  explicit WebRoot(std::string folder);
  /// Takes every path no other handler claims.
  void Register(HttpRouter& router) const;
  HttpResponse Serve(const HttpRequest& request) const;
  /// The Content-Type for a file name (by its extension).
  static std::string ContentType(const std::string& name);

 private:
  std::string folder_;
};

}  // namespace ludo::server
