// A node signs in to a Redis that asks for a password: the password (and an ACL user) from a
// file, sent with AUTH on every connection; without it, or with a wrong one, Redis serves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "server/cluster/RedisClient.h"
#include "tests/integration/support/ChildProcess.h"

namespace ludo::testing {
namespace {

using server::RedisAddress;
using server::RedisClient;
namespace fs = std::filesystem;

class RedisAuthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string redis = FindProgram("redis-server");
    if (redis.empty()) GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
    dir_ = fs::temp_directory_path() / ("ludo-redis-auth-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
      int port = FreeLoopbackPort();
      std::ofstream(dir_ / "redis.conf") << "port " << port << "\nbind 127.0.0.1\nsave \"\"\nappendonly no\n"
                                         << "requirepass main-password-1\n"
                                         << "user ludo on >node-password-2 ~* &* +@all\n";
      if (!redis_.Start({redis, (dir_ / "redis.conf").string()})) continue;
      RedisClient probe(RedisAddress{"127.0.0.1", port, "", "main-password-1"}, std::chrono::milliseconds(200));
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < deadline && port_ == 0) {
        if (probe.Reconnect() && probe.Run({"PING"})) port_ = port;
        std::this_thread::yield();
      }
      if (port_ == 0) redis_.Kill(SIGKILL);
    }
    ASSERT_NE(port_, 0) << "redis-server did not start";
  }
  void TearDown() override {
    redis_.Kill(SIGKILL);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }

  fs::path dir_;
  ChildProcess redis_;
  int port_ = 0;
};

TEST_F(RedisAuthTest, OnlyANodeWithThePasswordFromItsFileIsServed) {
  struct Case {
    const char* what;
    std::string fileText;  ///< empty: no password file
    bool served;
  };
  for (const Case& c :
       {Case{"the default user's password", "main-password-1\n", true},
        Case{"an ACL user and its password", "ludo node-password-2\n", true},
        Case{"a wrong password", "not-the-password\n", false},
        Case{"an ACL user with another's password", "ludo main-password-1\n", false}, Case{"no password", "", false}}) {
    RedisAddress address{"127.0.0.1", port_};
    if (!c.fileText.empty()) {
      ASSERT_TRUE(address.ReadPasswordFile(File("password", c.fileText))) << c.what;
    }
    RedisClient client(address, std::chrono::milliseconds(500));
    auto connected = client.Reconnect();
    bool served = connected && client.Run({"SET", "ludo:probe", "1"});
    EXPECT_EQ(served, c.served) << c.what;
    if (!connected) {
      EXPECT_NE(connected.error().message.find("--redis-password-file"), std::string::npos)
          << connected.error().message;
      EXPECT_EQ(connected.error().message.find(address.password), std::string::npos) << "the password is not told";
    }
    EXPECT_EQ(address.ToString().find(address.password.empty() ? "\x01" : address.password), std::string::npos);
  }
}

TEST_F(RedisAuthTest, APasswordFileThatSaysNothingUsableIsRefusedWithItsName) {
  for (const std::string& text : {std::string(""), std::string("\n"), std::string("a b c\n")}) {
    RedisAddress address;
    std::string path = File("bad", text);
    auto read = address.ReadPasswordFile(path);
    ASSERT_FALSE(read) << "'" << text << "'";
    EXPECT_NE(read.error().message.find(path), std::string::npos);
  }
  RedisAddress address;
  EXPECT_FALSE(address.ReadPasswordFile((dir_ / "missing").string()));
}

}  // namespace
}  // namespace ludo::testing
