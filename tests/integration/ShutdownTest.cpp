// A ludo-server process stopped with SIGTERM drains: it takes no new table, tells its players,
// lets a running match end up to --drain-seconds and refunds it at the limit (no seat wins by
// staying connected), then exits 0. A result kept in the outbox by a run that died is applied
// when the server starts again, before the sweep of its unfinished matches could refund it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/settlement/SettlementOutbox.h"
#include "tests/integration/support/ServerFixture.h"

extern char** environ;

namespace ludo::testing {
namespace {

/// A ludo-server child on a free loopback port over a SQLite file in `dataDir`.
class ServerProcess {
 public:
  bool Start(const std::string& dataDir, std::vector<std::string> extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {LUDO_SERVER_BINARY, "--port", "0", "--data-dir", dataDir, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, LUDO_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) return false;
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
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  /// Waits for the process to end; its exit code (-1 when a signal ended it).
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~ServerProcess() {
    Signal(SIGKILL);
    Wait();
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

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

std::size_t Count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

class Guests {
 public:
  explicit Guests(int port) : port_(port) {}
  HttpResult Call(const std::string& op, const json::object& body, const std::string& ticket) {
    std::map<std::string, std::string> h;
    if (!ticket.empty()) h["X-Authorization"] = ticket;
    return HttpCall("127.0.0.1", port_, "POST", "/Client/" + op, json::serialize(body), h, 3000);
  }
  Player New(const std::string& customId) {
    Player p;
    HttpResult login = Call("LoginWithCustomID", {{"CustomId", customId}, {"CreateAccount", true}}, "");
    EXPECT_EQ(login.status, 200) << login.body;
    if (login.status != 200) return p;
    p.id = std::string(login.Json().at("data").at("PlayFabId").as_string());
    p.ticket = std::string(login.Json().at("data").at("SessionTicket").as_string());
    HttpResult token = Call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, p.ticket);
    p.token = std::string(token.Json().at("data").at("PhotonCustomAuthenticationToken").as_string());
    return p;
  }
  std::string Coins(const std::string& ticket) {
    HttpResult r = Call("GetUserData", {}, ticket);
    if (r.status != 200) return "<" + std::to_string(r.status) + ">";
    const json::object data = r.Json().at("data").at("Data").as_object();
    return data.contains("Coins") ? std::string(data.at("Coins").at("Value").as_string()) : "<none>";
  }
  /// Waits (bounded) for the account's coins to read `want`.
  bool CoinsBecome(const std::string& ticket, const std::string& want) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Coins(ticket) != want)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }
  std::unique_ptr<WsClient> InLobby(TestIo& io, const Player& p) {
    auto c = std::make_unique<WsClient>(io);
    std::string error;
    EXPECT_TRUE(c->Connect("127.0.0.1", port_, "/realtime", &error)) << error;
    c->Send(json::object{{"op", "auth"}, {"Token", p.token}});
    EXPECT_TRUE(c->Got("authOk", kWaitMs));
    c->Send(json::object{{"op", "joinLobby"}});
    EXPECT_TRUE(c->Got("joinedLobby", kWaitMs));
    return c;
  }

 private:
  int port_;
};

json::object TwoSeatTable(const std::string& name) {
  return json::object{{"op", "createRoom"},
                      {"name", name},
                      {"options", {{"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer1"}}}, {"lobbyProps", {"m"}}}}};
}

TEST(ShutdownTest, SigtermDrainsRefundsAMatchStillRunningAtTheLimitAndExitsZero) {
  TempDir dir;
  const std::string db = "sqlite:" + (dir.path() / "ludo.db").string();
  ServerProcess server;
  ASSERT_TRUE(server.Start(dir.path().string(), {"--drain-seconds", "1"}));
  Guests guests(server.port());
  Player ann = guests.New("drain-ann"), bob = guests.New("drain-bob"), cid = guests.New("drain-cid");
  TestIo io;
  auto a = guests.InLobby(io, ann);
  auto b = guests.InLobby(io, bob);
  auto c = guests.InLobby(io, cid);
  a->Send(TwoSeatTable("drain-table"));
  ASSERT_TRUE(a->Got("joinedRoom", kWaitMs));
  b->Send(json::object{{"op", "joinRoom"}, {"name", "drain-table"}});
  ASSERT_TRUE(b->Got("joinedRoom", kWaitMs));
  a->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
  auto seats = a->ReceiveOp("seats", kWaitMs);
  ASSERT_TRUE(seats);
  const std::string match(seats->at("matchId").as_string());
  ASSERT_TRUE(guests.CoinsBecome(ann.ticket, "1")) << "the stake is held";
  ASSERT_TRUE(guests.CoinsBecome(bob.ticket, "1"));

  server.Signal(SIGTERM);
  auto notice = a->ReceiveOp("serverNotice", kWaitMs);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->at("kind").as_string(), "draining");
  EXPECT_NE(std::string(notice->at("text").as_string()).find("restarting"), std::string::npos);
  c->Send(TwoSeatTable("too-late"));
  EXPECT_EQ(ErrorOf(c->ReceiveOp("error", kWaitMs)), protocol::ErrorCode::Draining);

  // Neither seat leaves: at the limit the match is stopped and both hear it was refunded.
  for (WsClient* seat : {a.get(), b.get()}) {
    auto settled = seat->ReceiveOp("matchSettled", 2 * kWaitMs);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->at("status").as_string(), "refused");
  }
  EXPECT_EQ(server.Wait(), 0);

  auto [checkRc, checkOut] = Admin("ledger check", db);
  EXPECT_EQ(checkRc, 0) << checkOut;
  auto [showRc, showOut] = Admin("matches show " + match, db);
  EXPECT_NE(showOut.find("abandoned"), std::string::npos) << showOut;
  for (const Player* p : {&ann, &bob}) {
    auto [rc, ledger] = Admin("ledger show " + p->id, db);
    EXPECT_EQ(Count(ledger, "stake refund"), 1u) << ledger;
    EXPECT_EQ(Count(ledger, "prize"), 0u) << "nobody wins a match the server stopped\n" << ledger;
  }
}

TEST(ShutdownTest, AResultKeptByARunThatDiedIsPaidWhenTheServerStartsAgain) {
  TempDir dir;
  const std::string db = "sqlite:" + (dir.path() / "ludo.db").string();
  auto server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Start(dir.path().string()));
  Player ann;
  std::string match;
  server::OutboxEntry entry;
  {
    Guests guests(server->port());
    ann = guests.New("outbox-ann");
    TestIo io;
    auto a = guests.InLobby(io, ann);
    a->Send(TwoSeatTable("outbox-table"));
    ASSERT_TRUE(a->Got("joinedRoom", kWaitMs));
    a->Send(json::object{{"op", "setRoomFlags"}, {"isOpen", false}, {"isVisible", false}});
    auto seats = a->ReceiveOp("seats", kWaitMs);
    ASSERT_TRUE(seats);
    match = std::string(seats->at("matchId").as_string());
    ASSERT_TRUE(guests.CoinsBecome(ann.ticket, "1"));
    // The end as the referee would have kept it: the guest first, the bot second.
    entry.record.id = match;
    entry.record.room = "outbox-table";
    entry.record.stake = 1;
    entry.record.refereeNode = "single";
    entry.record.commitment = std::string(seats->at("commitment").as_string());
    entry.record.serverSeed = std::string(64, '5');
    entry.record.startedAtMs = 1;
    entry.record.endedAtMs = 2;
    entry.match = server::SettledMatch{match, "outbox-table", 0, 0, false, 1, {}, "single", 0};
    for (const auto& s : seats->at("seats").as_array()) {
      const std::string id(s.at("id").as_string());
      const bool bot = s.at("isBot").as_bool();
      const int place = id == ann.id ? 1 : 2;
      entry.record.seats.push_back({id, id, bot, place});
      entry.match.seats.push_back({id, bot, place});
    }
  }
  server->Signal(SIGKILL);
  server->Wait();
  const auto file = dir.path() / "outbox" / (match + ".settle");
  {
    std::ofstream out(file);
    out << server::OutboxEntryText(entry);
  }

  server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Start(dir.path().string()));
  Guests guests(server->port());
  EXPECT_EQ(guests.Coins(ann.ticket), "3") << "the kept result is paid (twice the stake), not refunded";
  EXPECT_FALSE(std::filesystem::exists(file));
  server->Signal(SIGTERM);
  EXPECT_EQ(server->Wait(), 0);
  auto [showRc, showOut] = Admin("matches show " + match, db);
  EXPECT_EQ(showOut.find("abandoned"), std::string::npos) << showOut;
  auto [checkRc, checkOut] = Admin("ledger check", db);
  EXPECT_EQ(checkRc, 0) << checkOut;
}

}  // namespace
}  // namespace ludo::testing
