// Every acknowledged write survives a kill -9 of the server process, and a match lost with it gives
// its stakes back when the server starts again.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tests/integration/support/ServerFixture.h"

extern char** environ;

namespace ludo::testing {
namespace {

/// A ludo-server child process on a free loopback port.
class ServerProcess {
 public:
  bool Start(const std::string& db, const std::string& dataDir) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {LUDO_SERVER_BINARY, "--port", "0", "--db", db, "--data-dir", dataDir, "--quiet"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, LUDO_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) return false;
    // The first line is "listening on 127.0.0.1:PORT"; read it with a deadline.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      char buf[128];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0)
        line.append(buf, n);
      else if (n == 0)
        break;
      else
        std::this_thread::yield();
    }
    close(fds[0]);
    auto colon = line.rfind(':');
    if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos) return false;
    port_ = std::stoi(line.substr(colon + 1));
    return true;
  }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~ServerProcess() { Kill(SIGKILL); }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(DurabilityTest, AcknowledgedWritesSurviveKillNine) {
  TempDir dir;
  std::string db = "sqlite:" + (dir.path() / "ludo.db").string();
  ServerProcess server;
  ASSERT_TRUE(server.Start(db, dir.path().string()));
  auto call = [](int port, const std::string& op, const json::object& body, const std::string& ticket) {
    std::map<std::string, std::string> h;
    if (!ticket.empty()) h["X-Authorization"] = ticket;
    return HttpCall("127.0.0.1", port, "POST", "/Client/" + op, json::serialize(body), h, 3000);
  };
  std::vector<std::string> tickets;
  for (int i = 0; i < 4; ++i) {
    HttpResult r = call(server.port(), "LoginWithCustomID",
                        {{"CustomId", "durability-guest-" + std::to_string(i)}, {"CreateAccount", true}}, "");
    ASSERT_EQ(r.status, 200);
    tickets.emplace_back(r.Json().at("data").at("SessionTicket").as_string());
  }
  struct Ack {
    int account;
    std::string key;
    std::string value;
  };
  std::mutex mutex;
  std::vector<Ack> acked;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 240 && !stop; ++i) {
      int account = i % 4;
      std::string key = "w" + std::to_string(i / 4), value = "v" + std::to_string(i);
      HttpResult r =
          call(server.port(), "UpdateUserData", {{"Data", {{key, value}}}, {"Permission", "Public"}}, tickets[account]);
      if (r.status != 200) break;  // the server is gone
      std::lock_guard lock(mutex);
      acked.push_back({account, key, value});
    }
  });
  // Kill in the middle of the stream, once a good number of writes were acknowledged.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (acked.size() >= 60) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "writes too slow";
    std::this_thread::yield();
  }
  server.Kill(SIGKILL);
  stop = true;
  writer.join();
  ASSERT_GE(acked.size(), 60u);

  ServerProcess again;
  ASSERT_TRUE(again.Start(db, dir.path().string()));
  // Tickets are signed with the secret kept in the data directory, so they still work.
  std::vector<json::object> data;
  for (const auto& t : tickets) {
    HttpResult r = call(again.port(), "GetUserData", {}, t);
    ASSERT_EQ(r.status, 200) << r.body;
    data.push_back(r.Json().at("data").at("Data").as_object());
  }
  for (const Ack& a : acked) {
    ASSERT_TRUE(data[a.account].contains(a.key)) << "lost acknowledged write " << a.value;
    EXPECT_EQ(data[a.account].at(a.key).at("Value").as_string(), a.value);
  }
}

/// `ludo-server admin ARGS --db DB`: its exit code and what it printed.
std::pair<int, std::string> Admin(const std::string& args, const std::string& db) {
  std::string command = std::string(LUDO_SERVER_BINARY) + " admin " + args + " --db '" + db + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string out;
  std::array<char, 256> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(DurabilityTest, AMatchLostWithItsServerGivesTheStakesBackOnceWhenItStartsAgain) {
  TempDir dir;
  std::string db = "sqlite:" + (dir.path() / "ludo.db").string();
  auto server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Start(db, dir.path().string()));
  auto call = [](int port, const std::string& op, const json::object& body, const std::string& ticket) {
    std::map<std::string, std::string> h;
    if (!ticket.empty()) h["X-Authorization"] = ticket;
    return HttpCall("127.0.0.1", port, "POST", "/Client/" + op, json::serialize(body), h, 3000);
  };
  auto coins = [&](int port, const std::string& ticket) -> std::string {
    HttpResult r = call(port, "GetUserData", {}, ticket);
    if (r.status != 200) return "<" + std::to_string(r.status) + ">";
    const json::object data = r.Json().at("data").at("Data").as_object();
    return data.contains("Coins") ? std::string(data.at("Coins").at("Value").as_string()) : "<none>";
  };
  HttpResult login =
      call(server->port(), "LoginWithCustomID", {{"CustomId", "stake-guest"}, {"CreateAccount", true}}, "");
  ASSERT_EQ(login.status, 200) << login.body;
  const std::string id(login.Json().at("data").at("PlayFabId").as_string());
  const std::string ticket(login.Json().at("data").at("SessionTicket").as_string());
  HttpResult token = call(server->port(), "GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, ticket);
  ASSERT_EQ(token.status, 200);
  ASSERT_EQ(coins(server->port(), ticket), "2");

  // A two-seat table of stake 1, filled with a bot when it closes: the stake is charged at the start.
  TestIo io;
  WsClient c(io);
  std::string error;
  ASSERT_TRUE(c.Connect("127.0.0.1", server->port(), "/realtime", &error)) << error;
  c.Send(json::object{{"op", "auth"}, {"Token", token.Json().at("data").at("PhotonCustomAuthenticationToken")}});
  ASSERT_TRUE(c.Got("authOk", kWaitMs));
  c.Send(json::object{{"op", "joinLobby"}});
  ASSERT_TRUE(c.Got("joinedLobby", kWaitMs));
  c.Send(
      json::object{{"op", "createRoom"},
                   {"name", "lost-table"},
                   {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}});
  ASSERT_TRUE(c.Got("joinedRoom", kWaitMs));
  c.Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = c.ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  const std::string match(seats->at("matchId").as_string());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (coins(server->port(), ticket) != "1") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stake was never charged";
    std::this_thread::yield();
  }

  server->Kill(SIGKILL);
  server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Start(db, dir.path().string()));
  EXPECT_EQ(coins(server->port(), ticket), "2") << "the stake of the lost match is back";
  // A second start (or a second server on the store) refunds nothing more.
  server->Kill(SIGKILL);
  server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Start(db, dir.path().string()));
  EXPECT_EQ(coins(server->port(), ticket), "2");
  server->Kill(SIGTERM);

  auto [checkRc, checkOut] = Admin("ledger check", db);
  EXPECT_EQ(checkRc, 0) << checkOut;
  auto [showRc, showOut] = Admin("matches show " + match, db);
  EXPECT_EQ(showRc, 0) << showOut;
  EXPECT_NE(showOut.find("abandoned"), std::string::npos) << showOut;
  EXPECT_NE(showOut.find("referee single"), std::string::npos) << showOut;
  auto [ledgerRc, ledgerOut] = Admin("ledger show " + id, db);
  EXPECT_EQ(ledgerRc, 0) << ledgerOut;
  std::size_t refunds = 0;
  for (std::size_t at = ledgerOut.find("stake refund"); at != std::string::npos;
       at = ledgerOut.find("stake refund", at + 1))
    ++refunds;
  EXPECT_EQ(refunds, 1u) << ledgerOut;
}

}  // namespace
}  // namespace ludo::testing
