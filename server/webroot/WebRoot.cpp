#include "server/webroot/WebRoot.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::atomic<std::uint64_t> bytesHeld{0};

// A file sent in pieces: one buffer of one piece, refilled when the connection asks for the next.
class FilePieces final : public HttpBodySource {
 public:
  FilePieces(std::ifstream in, std::uint64_t size, std::size_t pieceBytes)
      : in_(std::move(in)), size_(size), left_(size), piece_(pieceBytes, '\0') {
    bytesHeld += piece_.size();
  }
  ~FilePieces() override { bytesHeld -= piece_.size(); }
  std::uint64_t Size() const override { return size_; }
  std::string_view Next() override {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, piece_.size()));
    if (want == 0 || !in_.read(piece_.data(), static_cast<std::streamsize>(want))) return {};
    left_ -= want;
    return {piece_.data(), want};
  }

 private:
  std::ifstream in_;
  std::uint64_t size_;
  std::uint64_t left_;
  std::string piece_;
};

// The real place of `rel` inside root, or empty when it is none: missing, a link (or a linked
// folder) that leads out of root, or a hidden file reached through a link.
fs::path InsideFile(const fs::path& root, const std::string& rel) {
  std::error_code ec;
  fs::path real = fs::canonical(root / rel, ec);
  if (ec || !WebRoot::Contains(root, real)) return {};
  for (const auto& part : real.lexically_relative(root))
    if (part.string().empty() || part.string()[0] == '.') return {};
  if (!fs::is_regular_file(real, ec)) return {};
  return real;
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

bool WebRoot::Contains(const fs::path& webRoot, const fs::path& path) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::absolute(webRoot, ec), ec);
  if (ec) return false;
  fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  // A trailing separator shows as an empty last part of root.
  return r == root.end() || (std::next(r) == root.end() && r->empty());
}

std::uint64_t WebRoot::BytesHeld() { return bytesHeld.load(); }

WebRoot::WebRoot(std::string folder, std::size_t pieceBytes) : pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {
  std::error_code ec;
  folder_ = fs::canonical(folder, ec);
  // A folder that does not exist serves nothing (every file is outside it).
  if (ec) folder_ = fs::path(folder) / "\x01missing";
}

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
  fs::path file = InsideFile(folder_, rel);
  if (file.empty()) return NotFound();
  std::error_code ec;

  bool gzip = request.Header("accept-encoding").find("gzip") != std::string::npos;
  fs::path packed = gzip ? InsideFile(folder_, rel + ".gz") : fs::path();
  // The compressed twin is used only while it is as new as the file itself.
  bool sendPacked = !packed.empty() && fs::last_write_time(packed, ec) >= fs::last_write_time(file, ec);
  const fs::path& sent = sendPacked ? packed : file;
  std::string tag = Tag(sent, ec);
  if (ec) return NotFound();

  HttpResponse r;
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
  std::ifstream in(sent, std::ios::binary);
  std::uint64_t size = fs::file_size(sent, ec);
  if (!in || ec) return NotFound();
  if (size > pieceBytes_) {
    r.source = std::make_shared<FilePieces>(std::move(in), size, pieceBytes_);
    return r;
  }
  r.body.resize(static_cast<std::size_t>(size));
  if (!in.read(r.body.data(), static_cast<std::streamsize>(size))) return NotFound();
  return r;
}

}  // namespace ludo::server
