#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/net/HttpRouter.h"
#include "server/net/HttpTypes.h"

namespace ludo::server {

/// Serves the game built for the browser from one folder: `/` is its ludo.html, every other file
/// by its name, so the page and its calls to this server share one origin. A file with a `.gz`
/// twin is sent compressed to browsers that accept gzip. Every answer carries an ETag and "no-cache",
/// so a browser keeps the files but asks each load whether they changed (304 when not): the names
/// are not versioned, and a new build reaches players at once.
///
/// Only files inside the folder are served: a path is taken to its real place (every symbolic link
/// followed) and refused unless that lies inside the folder's own real place and names no hidden
/// file. A file larger than one piece is sent in pieces, one read after the last was written, so
/// a connection holds at most one piece of it however slowly its reader reads.
class WebRoot {
 public:
  /// The size of one piece of a file sent in pieces.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

  explicit WebRoot(std::string folder, std::size_t pieceBytes = kPieceBytes);
  /// Takes every path no other handler claims.
  void Register(HttpRouter& router) const;
  HttpResponse Serve(const HttpRequest& request) const;
  /// The Content-Type for a file name (by its extension).
  static std::string ContentType(const std::string& name);
  /// True when path (which need not exist yet) is the folder webRoot or lies inside it, links
  /// followed: a data directory there would hand out the database and the secret.
  static bool Contains(const std::filesystem::path& webRoot, const std::filesystem::path& path);
  /// Bytes of files the server holds in memory for answers being sent, across every connection
  /// (each answer sent in pieces holds one piece).
  static std::uint64_t BytesHeld();

 private:
  std::filesystem::path folder_;  ///< its real place, links followed
  std::size_t pieceBytes_;
};

}  // namespace ludo::server
