// The files a server serves (the page's, from its web root, over real sockets) and the files it
// keeps (its data directory: the server's user only).
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>

#include "server/core/PrivateFile.h"
#include "server/core/Secret.h"
#include "server/store/sqlite/SqliteConnection.h"
#include "server/webroot/WebRoot.h"
#include "tests/integration/support/ServerFixture.h"

namespace ludo::testing {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

class ServerFilesTest : public ServerFixture {
 protected:
  void Configure(server::ServerOptions& options) override {
    web_ = dir_.path() / "web";
    fs::create_directories(web_);
    std::ofstream(web_ / "ludo.html") << "<html>";
    big_.resize(40 * server::WebRoot::kPieceBytes + 777);
    std::mt19937 random(11);
    std::generate(big_.begin(), big_.end(), [&] { return static_cast<char>(random()); });
    std::ofstream(web_ / "ludo.data", std::ios::binary) << big_;
    options.webRoot = web_.string();
  }
  fs::path web_;
  std::string big_;
};

/// A client that reads an answer in small bites, as slowly as the test drives it.
class SlowReader {
 public:
  SlowReader(int port, const std::string& path) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(::send(fd_, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  }
  ~SlowReader() { ::close(fd_); }
  /// Reads one bite; false once the server has closed the connection.
  bool Bite() {
    std::array<char, 1024> buffer{};
    ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n <= 0) return false;
    received_.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
  std::string Body() const { return received_.substr(std::min(received_.find("\r\n\r\n") + 4, received_.size())); }
  const std::string& Received() const { return received_; }

 private:
  int fd_ = -1;
  std::string received_;
};

TEST_F(ServerFilesTest, ALargeFileReachesSlowReadersWholeWhileEachConnectionHoldsAtMostOnePiece) {
  HttpResult whole = HttpCall("127.0.0.1", port(), "GET", "/ludo.data");
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.headers["content-length"], std::to_string(big_.size()));
  EXPECT_TRUE(whole.body == big_) << "the answer differs from the file";

  const std::uint64_t before = server::WebRoot::BytesHeld();
  std::vector<std::unique_ptr<SlowReader>> readers;
  for (int i = 0; i < 3; ++i) readers.push_back(std::make_unique<SlowReader>(port(), "/ludo.data"));
  std::uint64_t mostHeld = 0;
  for (bool open = true; open;) {
    open = false;
    for (auto& reader : readers) {
      if (reader->Bite()) open = true;
      mostHeld = std::max(mostHeld, server::WebRoot::BytesHeld() - before);
    }
  }
  EXPECT_LE(mostHeld, 3 * server::WebRoot::kPieceBytes) << "three readers of a file of 40 pieces";
  for (auto& reader : readers) {
    EXPECT_NE(reader->Received().find("Content-Length: " + std::to_string(big_.size())), std::string::npos);
    EXPECT_TRUE(reader->Body() == big_) << "a slow reader got " << reader->Body().size() << " bytes";
  }
}

TEST_F(ServerFilesTest, TheDatabaseTheSecretAndEveryOtherFileOfTheDataDirectoryAreTheServersUsersOnly) {
  // Something written, so that the database's log files exist too.
  NewGuest();
  for (const char* name : {"ludo.db", "ludo.db-wal", "ludo.db-shm", "server.address"}) {
    fs::path path = dir_.path() / name;
    if (std::string(name) != "ludo.db-shm" || fs::exists(path)) {
      EXPECT_EQ(ModeOf(path), 0600u) << name;
    }
  }
  TempDir other;
  std::string secret, error;
  ASSERT_TRUE(server::ResolveSecret("", "", (other.path() / "data").string(), secret, error)) << error;
  EXPECT_EQ(ModeOf(other.path() / "data" / "server.secret"), 0600u);
  EXPECT_EQ(ModeOf(other.path() / "data"), 0700u);
  // A database an older server left readable to all is narrowed when it is opened.
  fs::path old = other.path() / "old.db";
  std::ofstream(old).close();
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(server::SqliteConnection::Open(old.string(), error)) << error;
  EXPECT_EQ(ModeOf(old), 0600u);
}

TEST_F(ServerFilesTest, AServerWhoseDataDirectoryLiesInsideItsWebRootDoesNotStart) {
  for (const fs::path& data : {web_, web_ / "data"}) {
    server::ServerOptions options = options_;
    options.port = 0;
    options.dataDir = data.string();
    options.db = "sqlite:" + (data / "ludo.db").string();
    server::LudoServer exposed(options);
    std::string error;
    EXPECT_FALSE(exposed.Start(error)) << data;
    EXPECT_NE(error.find("inside --web-root"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ludo::testing
