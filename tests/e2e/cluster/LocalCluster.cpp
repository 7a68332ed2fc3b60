#include "LocalCluster.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "server/cluster/RedisClient.h"

namespace e2e {

using ludo::server::RedisClient;

namespace {

// Searches PATH, then two extra directories where servers are often installed; an empty result
// means not found.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/usr/local/bin";
  std::size_t start = 0;
  // For "/a:/b" start goes 0, 3, 6 and the loop ends past size 5; the <= still lets an empty last
  // entry be looked at.
  while (start <= dirs.size()) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

/// A loopback port nobody listens on right now (the system picks it).
int FreePort() {
  // Binding to port 0 makes the system choose, and getsockname tells which. The port is free again
  // after close, so another process can take it before the caller does. Returns 0 on failure.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

/// A free loopback port below the system's ephemeral range, so that no node's port 0 takes it
/// between this choice and the entry's start.
int FreeFixedPort() {
  std::random_device rd;
  for (;;) {
    int port = 20000 + static_cast<int>(rd() % 12000);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (free) return port;
  }
}

void Pause(int ms) {
  // Waiting for another process to come up, bounded by the callers' deadlines.
  pollfd none{-1, 0, 0};
  // With no descriptors to watch, poll is a plain sleep of ms milliseconds.
  poll(&none, 0, ms);
}

}  // namespace

std::string LocalCluster::Missing() {
  if (FindProgram("redis-server").empty())
    return "redis-server is not installed (scripts/deps installs it); the cluster journeys need it";
  if (FindProgram("haproxy").empty())
    return "haproxy is not installed (scripts/deps installs it); the cluster journeys enter through it";
  const char* pg = std::getenv("LUDO_TEST_PG");
  if (pg == nullptr || *pg == '\0')
    return "PostgreSQL is not available (LUDO_TEST_PG is not set): install postgresql-15 (scripts/deps) and run "
           "under scripts/with-postgres, as ctest does";
  return {};
}

ludo::server::RedisAddress LocalCluster::RedisAt(int port) const { return {"127.0.0.1", port, "", redisPassword_}; }

LocalCluster::LocalCluster(const std::string& dir, int nodes, ClusterTiming timing) : dir_(dir), timing_(timing) {
  const std::string redisBin = FindProgram("redis-server");
  // Redis asks every client for a password, as in production; it is kept in files only (Redis's
  // configuration, the nodes' --redis-password-file), never on a command line.
  {
    std::random_device rd;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) redisPassword_ += hex[rd() % 16];
  }
  const std::string passwordFile = dir + "/redis.password";
  {
    std::ofstream(passwordFile) << redisPassword_ << "\n";
    std::filesystem::permissions(passwordFile,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  for (int attempt = 0; attempt < 5 && redisPort_ == 0; ++attempt) {
    int port = FreePort();
    const std::string config = dir + "/redis.conf";
    {
      std::ofstream out(config);
      out << "port " << port << "\nbind 127.0.0.1\nsave \"\"\nappendonly no\nrequirepass " << redisPassword_ << "\n";
    }
    std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    redis_ = std::make_unique<Process>(std::vector<std::string>{redisBin, config}, dir + "/redis.err");
    RedisClient probe(RedisAt(port), std::chrono::milliseconds(200));
    for (int i = 0; i < 100; ++i, Pause(50))
      if (probe.Reconnect() && probe.Run({"PING"})) {
        redisPort_ = port;
        break;
      }
  }
  if (redisPort_ == 0) throw std::runtime_error("redis-server did not start; see " + dir + "/redis.err");
  RedisClient stranger({"127.0.0.1", redisPort_}, std::chrono::milliseconds(500));
  if (stranger.Reconnect() && stranger.Run({"PING"}))
    throw std::runtime_error("Redis answers a client without its password");

  const std::string secret = dir + "/server.secret";
  {
    std::random_device rd;
    std::ofstream out(secret);
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 64; ++i) out << hex[rd() % 16];
  }
  std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The entry's address first: every node names it as its public address.
  entryAddress_ = "127.0.0.1:" + std::to_string(FreeFixedPort());
  for (int i = 1; i <= nodes; ++i) {
    // Node 1 keeps its data where the clients' --identities looks (DIR/data).
    const std::string data = i == 1 ? dir + "/data" : dir + "/" + Id(i);
    std::filesystem::create_directories(data);
    std::string redis = "127.0.0.1:" + std::to_string(redisPort_);
    if (timing.redisFor) redis = timing.redisFor(i, redis);
    Node node;
    node.args = {LUDO_SERVER_BIN,
                 "--port",
                 "0",
                 "--bind",
                 "127.0.0.1",
                 "--db",
                 std::getenv("LUDO_TEST_PG"),
                 "--data-dir",
                 data,
                 "--secret-file",
                 secret,
                 "--cluster",
                 "redis://" + redis,
                 "--redis-password-file",
                 passwordFile,
                 "--node-id",
                 Id(i),
                 "--cluster-heartbeat-ms",
                 std::to_string(timing.heartbeatMs),
                 "--cluster-expiry-ms",
                 std::to_string(timing.expiryMs),
                 "--referee-time-scale",
                 std::to_string(timing.timeScale),
                 "--identity-stand-in",
                 "--public-url",
                 "http://" + entryAddress_,
                 "--address-limit-exempt",  // every player comes in from the entry's address
                 "127.0.0.1",
                 "--drain-seconds",  // a journey's end stops its nodes at once (a test may give more)
                 "2"};
    node.args.insert(node.args.end(), timing.extraArgs.begin(), timing.extraArgs.end());
    Launch(node, i);
    nodes_.push_back(std::move(node));
  }
  StartEntry();
}

void LocalCluster::StartEntry() {
  std::vector<int> order = timing_.entryOrder;
  if (order.empty())
    for (int i = 1; i <= static_cast<int>(nodes_.size()); ++i) order.push_back(i);
  const std::string config = dir_ + "/haproxy.cfg";
  {
    std::ofstream out(config);
    out << "global\n  maxconn 4000\ndefaults\n  mode http\n  timeout connect 2s\n  timeout client 60s\n"
           "  timeout server 60s\n  timeout http-request 10s\n  timeout tunnel 1h\n  retries 3\n"
           "  option redispatch\nfrontend players\n  bind "
        << entryAddress_ << "\n  default_backend nodes\nbackend nodes\n  balance first\n"
        << "  option httpchk GET /readyz\n  http-check expect status 200\n";
    for (std::size_t i = 1; i <= nodes_.size(); ++i)
      out << "  use-server " << Id(static_cast<int>(i)) << " if { urlp(node) -m str " << Id(static_cast<int>(i))
          << " }\n";
    for (int i : order)
      out << "  server " << Id(i) << " " << nodes_.at(i - 1).address << " check inter 250ms fall 2 rise 2\n";
  }
  entry_ = std::make_unique<Process>(std::vector<std::string>{FindProgram("haproxy"), "-db", "-f", config},
                                     dir_ + "/haproxy.err");
  // Ready once it answers for the first node of its list.
  for (int i = 0; i < 200; ++i, Pause(50)) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(entryAddress_.substr(entryAddress_.rfind(':') + 1))));
    bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (up) return;
  }
  throw std::runtime_error("the entry (haproxy) did not start; see " + dir_ + "/haproxy.err");
}

void LocalCluster::Launch(Node& node, int i) {
  node.process = std::make_unique<Process>(node.args, dir_ + "/" + Id(i) + ".err");
  node.address.clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (auto line = node.process->NextLine(deadline))
    if (line->rfind("listening on ", 0) == 0) {
      node.address = line->substr(std::string("listening on ").size());
      // A restart keeps the port, where the entry sends the node's players.
      for (std::size_t k = 0; k + 1 < node.args.size(); ++k)
        if (node.args[k] == "--port") node.args[k + 1] = node.address.substr(node.address.rfind(':') + 1);
      break;
    }
  if (node.address.empty())
    throw std::runtime_error("node " + Id(i) + " did not start; see " + dir_ + "/" + Id(i) + ".err");
}

void LocalCluster::Signal(int node, int sig) {
  auto& n = nodes_.at(node - 1);
  if (n.process) n.process->Signal(sig);
}

int LocalCluster::WaitExit(int node, std::chrono::seconds limit) {
  auto& n = nodes_.at(node - 1);
  if (!n.process) return -1;
  int code = n.process->Wait(limit);
  if (code != -1) n.process.reset();
  return code;
}

void LocalCluster::Restart(int node) {
  auto& n = nodes_.at(node - 1);
  if (n.process) {
    n.process->Signal(SIGKILL);
    n.process->Wait(std::chrono::seconds(10));
  }
  Launch(n, node);
}

bool LocalCluster::Ready(int node) const {
  const auto& address = nodes_.at(node - 1).address;
  auto colon = address.rfind(':');
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET /readyz HTTP/1.1\r\nHost: " + address + "\r\nConnection: close\r\n\r\n";
    if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      pollfd p{s, POLLIN, 0};
      char chunk[512];
      while (poll(&p, 1, 2000) > 0) {
        ssize_t n = read(s, chunk, sizeof chunk);
        if (n <= 0) break;
        answer.append(chunk, static_cast<size_t>(n));
      }
    }
  }
  close(s);
  return answer.rfind("HTTP/1.1 200", 0) == 0;
}

LocalCluster::~LocalCluster() {
  for (auto& n : nodes_)
    if (n.process) {
      n.process->Signal(SIGTERM);
      n.process->Wait(std::chrono::seconds(20));
    }
  nodes_.clear();
  entry_.reset();
  redis_.reset();
  std::error_code ignored;
  std::filesystem::remove(dir_ + "/server.secret", ignored);  // a throw-away secret, but not left behind
}

std::string LocalCluster::identities() const { return dir_ + "/data/identities.json"; }

void LocalCluster::Kill(int node) {
  // Nodes count from 1, so node 3 is nodes_[2]; at() throws for a number past the end.
  auto& n = nodes_.at(node - 1);
  // SIGKILL cannot be caught, so the node gets no chance to remove its rooms from Redis.
  n.process->Signal(SIGKILL);
  n.process->Wait(std::chrono::seconds(10));
  // The emptied entry stays in the list, which keeps the other nodes' numbers valid. Call this
  // once per node.
  n.process.reset();
}

std::optional<std::string> LocalCluster::RoomNode(const std::string& room) const {
  RedisClient redis(RedisAt(redisPort_), std::chrono::milliseconds(500));
  if (!redis.Reconnect()) return std::nullopt;
  auto owner = redis.Run({"HGET", "ludo:room:" + room, "node"});
  if (!owner || owner->IsNil()) return std::nullopt;
  return owner->text;
}

std::vector<std::string> LocalCluster::RoomsOf(const std::string& nodeId) const {
  RedisClient redis(RedisAt(redisPort_), std::chrono::milliseconds(500));
  std::vector<std::string> rooms;
  if (!redis.Reconnect()) return rooms;
  auto keys = redis.Run({"KEYS", "ludo:room:*"});
  if (!keys) return rooms;
  for (const auto& k : keys->elements) {
    auto owner = redis.Run({"HGET", k.text, "node"});
    if (owner && owner->text == nodeId) rooms.push_back(k.text.substr(std::string("ludo:room:").size()));
  }
  return rooms;
}

}  // namespace e2e
