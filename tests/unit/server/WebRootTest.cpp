#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "server/webroot/WebRoot.h"

namespace {

using ludo::server::HttpRequest;
using ludo::server::HttpResponse;
using ludo::server::WebRoot;
namespace fs = std::filesystem;

// Compares names exactly, case included. An absent header gives an empty string, the same as an
// empty one.
std::string HeaderOf(const HttpResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return {};
}

class WebRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("ludo-webroot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The directory name can repeat between runs, so what an earlier run left is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir / "assets");
    Write("ludo.html", "<html>");
    Write("ludo.wasm", "wasm-bytes");
    Write("assets/pic.png", "png");
    Write(".env", "secret");
    // This directory lies beside the root and its file really exists, so a 404 for it can't be put
    // down to a missing file.
    fs::create_directories(dir.parent_path() / "outside");
    Write("../outside/x.txt", "outside");
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, closed at the end of the statement, so the bytes are written out
  // before the next request reads them.
  void Write(const std::string& name, const std::string& body) { std::ofstream(dir / name, std::ios::binary) << body; }
  HttpResponse Get(const std::string& path, std::map<std::string, std::string> headers = {}) {
    HttpRequest r;
    r.method = "GET";
    r.path = path;
    r.headers = std::move(headers);
    return WebRoot(dir.string()).Serve(r);
  }
  fs::path dir;
};

TEST_F(WebRootTest, ServesTheGameFilesWithTheirTypesAndNothingElse) {
  struct Case {
    const char* path;
    int status;
    const char* type;
    const char* body;
  };
  // Some refused paths do exist: .env is a file in the root and /assets a directory. The bare "/"
  // is answered with ludo.html.
  for (const Case& c :
       {Case{"/", 200, "text/html; charset=utf-8", "<html>"},
        Case{"/ludo.html", 200, "text/html; charset=utf-8", "<html>"},
        Case{"/ludo.wasm", 200, "application/wasm", "wasm-bytes"}, Case{"/assets/pic.png", 200, "image/png", "png"},
        Case{"/missing.js", 404, nullptr, nullptr}, Case{"/assets", 404, nullptr, nullptr},
        Case{"/assets/", 404, nullptr, nullptr}, Case{"/.env", 404, nullptr, nullptr},
        Case{"/../outside/x.txt", 404, nullptr, nullptr}, Case{"/assets/../../outside/x.txt", 404, nullptr, nullptr},
        Case{"//etc/passwd", 404, nullptr, nullptr}, Case{"/assets\\..\\ludo.html", 404, nullptr, nullptr}}) {
    HttpResponse r = Get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    // Refused paths have null for type and body, which must not reach the string comparisons
    // below.
    if (c.status != 200) continue;
    EXPECT_EQ(r.contentType, c.type) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    // no-cache lets a browser keep its copy but makes it ask again before using it, which is where
    // the ETag comes in.
    EXPECT_EQ(HeaderOf(r, "Cache-Control"), "no-cache") << c.path;
  }
}

TEST_F(WebRootTest, AnUnchangedFileIsAnsweredWithNotModifiedUntilItChanges) {
  HttpResponse first = Get("/ludo.wasm");
  std::string tag = HeaderOf(first, "ETag");
  ASSERT_FALSE(tag.empty());
  HttpResponse again = Get("/ludo.wasm", {{"if-none-match", tag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  // The new body is 21 bytes against 10, so the file differs in size even if both writes fall
  // within one tick of the file clock.
  Write("ludo.wasm", "new-wasm-bytes-longer");
  HttpResponse changed = Get("/ludo.wasm", {{"if-none-match", tag}});
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "new-wasm-bytes-longer");
}

TEST_F(WebRootTest, TheCompressedTwinGoesOnlyToBrowsersThatAcceptGzipAndOnlyWhileCurrent) {
  // Written after ludo.wasm, so the twin counts as current. The response keeps the type of the
  // original and names gzip only as the encoding.
  Write("ludo.wasm.gz", "gz-bytes");
  HttpResponse packed = Get("/ludo.wasm", {{"accept-encoding", "gzip, deflate, br"}});
  EXPECT_EQ(packed.body, "gz-bytes");
  EXPECT_EQ(HeaderOf(packed, "Content-Encoding"), "gzip");
  EXPECT_EQ(packed.contentType, "application/wasm");
  HttpResponse plain = Get("/ludo.wasm");
  EXPECT_EQ(plain.body, "wasm-bytes");
  EXPECT_EQ(HeaderOf(plain, "Content-Encoding"), "");
  // A file rebuilt after its twin was made is sent as it is.
  fs::last_write_time(dir / "ludo.wasm.gz", fs::last_write_time(dir / "ludo.wasm") - std::chrono::hours(1));
  EXPECT_EQ(Get("/ludo.wasm", {{"accept-encoding", "gzip"}}).body, "wasm-bytes");
}

TEST_F(WebRootTest, OnlyGetIsAnswered) {
  // Built by hand because Get fixes the method. The file exists, so the 405 is due to the method
  // alone.
  HttpRequest r;
  r.method = "POST";
  r.path = "/ludo.html";
  HttpResponse res = WebRoot(dir.string()).Serve(r);
  EXPECT_EQ(res.status, 405);
  EXPECT_EQ(HeaderOf(res, "Allow"), "GET");
}

TEST_F(WebRootTest, LinksAreFollowedOnlyToFilesInsideTheFolder) {
  fs::create_directories(dir.parent_path() / "outside" / "deep");
  Write("../outside/deep/db.sqlite", "accounts");
  fs::create_symlink(dir.parent_path() / "outside" / "x.txt", dir / "passwd.txt");
  fs::create_directory_symlink(dir.parent_path() / "outside", dir / "linked");
  fs::create_symlink(dir / "assets" / "pic.png", dir / "same.png");
  fs::create_directory_symlink(dir / "assets", dir / "pictures");
  fs::create_symlink(dir / ".env", dir / "env.txt");
  fs::create_symlink("../../outside/x.txt", dir / "assets" / "up.txt");
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  for (const Case& c :
       {Case{"/passwd.txt", 404, nullptr}, Case{"/linked/x.txt", 404, nullptr},
        Case{"/linked/deep/db.sqlite", 404, nullptr}, Case{"/assets/up.txt", 404, nullptr},
        Case{"/env.txt", 404, nullptr}, Case{"/same.png", 200, "png"}, Case{"/pictures/pic.png", 200, "png"}}) {
    HttpResponse r = Get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.body != nullptr) {
      EXPECT_EQ(r.body, c.body) << c.path;
    }
  }
  // The folder itself reached through a link serves as the folder.
  fs::create_directory_symlink(dir, dir.parent_path() / (dir.filename().string() + "-link"));
  HttpRequest r;
  r.method = "GET";
  r.path = "/assets/pic.png";
  EXPECT_EQ(WebRoot((dir.parent_path() / (dir.filename().string() + "-link")).string()).Serve(r).body, "png");
  fs::remove(dir.parent_path() / (dir.filename().string() + "-link"));
}

TEST_F(WebRootTest, AFileLargerThanAPieceIsSentWholeInPiecesHoldingOnePieceAtATime) {
  constexpr std::size_t kPiece = 4096;
  std::string big(10 * kPiece + 123, '\0');
  std::mt19937 random(7);
  std::generate(big.begin(), big.end(), [&] { return static_cast<char>(random()); });
  Write("ludo.data", big);
  Write("small.txt", std::string(kPiece, 's'));
  HttpRequest request;
  request.method = "GET";
  request.path = "/ludo.data";
  WebRoot root(dir.string(), kPiece);
  const std::uint64_t before = WebRoot::BytesHeld();
  {
    HttpResponse r = root.Serve(request);
    ASSERT_EQ(r.status, 200);
    ASSERT_NE(r.source, nullptr);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.source->Size(), big.size());
    std::string received;
    std::uint64_t mostHeld = 0;
    for (std::string_view piece = r.source->Next(); !piece.empty(); piece = r.source->Next()) {
      EXPECT_LE(piece.size(), kPiece);
      mostHeld = std::max(mostHeld, WebRoot::BytesHeld() - before);
      received += piece;
    }
    EXPECT_EQ(received, big);
    EXPECT_LE(mostHeld, kPiece) << "an answer holds one piece, not the file";
  }
  EXPECT_EQ(WebRoot::BytesHeld(), before) << "a finished answer holds nothing";
  // A file of one piece or less goes whole in the body.
  request.path = "/small.txt";
  HttpResponse small = root.Serve(request);
  EXPECT_EQ(small.source, nullptr);
  EXPECT_EQ(small.body.size(), kPiece);
}

TEST_F(WebRootTest, AFolderInsideTheWebRootOrTheRootItselfIsInsideIt) {
  fs::create_directory_symlink(dir / "assets", dir.parent_path() / "assets-link");
  struct Case {
    fs::path path;
    bool inside;
  };
  for (const Case& c : {Case{dir, true}, Case{dir / "data", true}, Case{dir / "assets" / ".." / "data", true},
                        Case{dir.parent_path() / "assets-link" / "data", true},
                        Case{dir.parent_path() / "outside", false}, Case{fs::path(dir.string() + "-data"), false}})
    EXPECT_EQ(WebRoot::Contains(dir, c.path), c.inside) << c.path;
  fs::remove(dir.parent_path() / "assets-link");
}

}  // namespace
