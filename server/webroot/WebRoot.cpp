/*
 * Answers GET requests for the browser build from one folder. Serve first turns the request path
 * into a relative file name, refusing anything that is not a plain visible file, then chooses
 * between the file and its compressed twin. The ETag and headers are set before the body is read,
 * so an unchanged file costs no read and goes out as 304. Nothing is cached in memory, so an
 * answer reflects the folder at the time of the request.
 */
#include "server/webroot/WebRoot.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ludo::server {
namespace fs = std::filesystem;

namespace {

// The file a request path names inside the folder, or empty when it names none: no parent
// steps, no hidden files (".git", ".env"), no NUL or backslash.
std::string RelativeFile(const std::string& path) {
  // "/js/app.js" becomes "js/app.js" and "/" becomes "ludo.html". A refusal is an empty string,
  // which Serve answers with 404.
  if (path.empty() || path[0] != '/') return {};
  std::string rel = path.substr(1);
  if (rel.empty()) return "ludo.html";
  if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return {};
  std::stringstream parts(rel);
  std::string part;
  // One test on the first character covers both hidden names and "..". An empty part, as in
  // "/a//b", is refused too.
  while (std::getline(parts, part, '/'))
    if (part.empty() || part[0] == '.') return {};
  // getline yields no empty part after a final slash: "img/" gives just "img", so the loop above
  // lets it through and this test refuses it.
  if (rel.back() == '/') return {};
  return rel;
}

// Binary mode keeps bytes as they are; text mode could change line ends or stop early on some
// platforms.
bool ReadFile(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream data;
  data << in.rdbuf();
  out = std::move(data).str();
  return true;
}

// Size and modification time in hex, inside the quotes an ETag requires: a 4096-byte file gives a
// tag that starts with "1000-. Rewriting a file changes its time, and so its tag, even at equal
// size.
std::string Tag(const fs::path& file, std::error_code& ec) {
  auto size = fs::file_size(file, ec);
  auto time = fs::last_write_time(file, ec).time_since_epoch().count();
  std::ostringstream tag;
  tag << '"' << std::hex << size << '-' << time << '"';
  return tag.str();
}

HttpResponse NotFound() { return HttpResponse::Text(404, "no such file"); }

}  // namespace

WebRoot::WebRoot(std::string folder) : folder_(std::move(folder)) {}

// The handler keeps this object's address, so the WebRoot must outlive the router's use of it.
void WebRoot::Register(HttpRouter& router) const {
  router.AddPrefix("/", [this](const HttpRequest& request) { return Serve(request); });
}

std::string WebRoot::ContentType(const std::string& name) {
  static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                           {".js", "text/javascript; charset=utf-8"},
                                                           {".wasm", "application/wasm"},
                                                           {".data", "application/octet-stream"},
                                                           {".png", "image/png"},
                                                           {".json", "application/json"},
                                                           {".css", "text/css; charset=utf-8"},
                                                           {".txt", "text/plain; charset=utf-8"},
                                                           {".ico", "image/x-icon"},
                                                           {".svg", "image/svg+xml"}};
  // The lookup is case-sensitive: "a.png" is found, "a.PNG" falls back to
  // application/octet-stream.
  auto it = types.find(fs::path(name).extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

HttpResponse WebRoot::Serve(const HttpRequest& request) const {
  if (request.method != "GET") {
    HttpResponse r = HttpResponse::Text(405, "the game's files are read with GET");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  std::string rel = RelativeFile(request.path);
  if (rel.empty()) return NotFound();
  // The / operator would drop folder_ if rel began with a slash; "//x" cannot get here because its
  // first part is empty.
  fs::path file = fs::path(folder_) / rel;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return NotFound();

  bool gzip = request.Header("accept-encoding").find("gzip") != std::string::npos;
  fs::path packed = file;
  packed += ".gz";
  // The compressed twin is used only while it is as new as the file itself.
  bool sendPacked =
      gzip && fs::is_regular_file(packed, ec) && fs::last_write_time(packed, ec) >= fs::last_write_time(file, ec);
  const fs::path& sent = sendPacked ? packed : file;
  // The tag describes the bytes actually sent, so the packed and plain forms are compared
  // separately. Its last call also overwrites ec, so a missing twin does not count as an error
  // below.
  std::string tag = Tag(sent, ec);
  if (ec) return NotFound();

  HttpResponse r;
  // The type comes from the requested name, not from the ".gz" one; Content-Encoding tells the
  // browser about the packing.
  r.contentType = ContentType(rel);
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", tag);
  r.headers.emplace_back("Vary", "Accept-Encoding");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (sendPacked) r.headers.emplace_back("Content-Encoding", "gzip");
  if (request.Header("if-none-match") == tag) {
    r.status = 304;
    return r;
  }
  if (!ReadFile(sent, r.body)) return NotFound();
  return r;
}

}  // namespace ludo::server
