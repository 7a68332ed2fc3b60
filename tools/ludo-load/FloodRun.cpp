#include "tools/ludo-load/FloodRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "server/testclient/TestClient.h"

namespace ludo::load {

namespace {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;

/// A socket to the server from 127.0.0.2, or -1.
int ConnectFromOtherAddress(const FloodOptions& o) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(o.port));
  inet_pton(AF_INET, o.host.c_str(), &to.sin_addr);
  // The port is chosen at connect: a bind to port 0 searches the port range under a lock for every
  // socket, and the attack's threads would spend their cores there instead of on the server.
  int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

/// One request on its own socket from 127.0.0.2; the HTTP status, 0 on failure.
int AttackRequest(const FloodOptions& o, const std::string& request) {
  int fd = ConnectFromOtherAddress(o);
  if (fd < 0) return 0;
  ssize_t w = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buf[512];
  ssize_t n = w > 0 ? ::recv(fd, buf, sizeof buf - 1, 0) : -1;
  ::close(fd);
  if (n < 12) return 0;
  buf[n] = 0;
  return std::atoi(buf + 9);
}

struct Phase {
  std::vector<double> backendMs, pingMs, signInMs;
  int failures = 0;
};

/// A new guest: its session ticket and realtime token (empty on failure).
std::pair<std::string, std::string> Guest(const FloodOptions& o, const std::string& device) {
  auto login = testclient::HttpCall(o.host, o.port, "POST", "/Client/LoginWithCustomID",
                                    json::serialize(json::object{{"CustomId", device}, {"CreateAccount", true}}));
  if (login.status != 200) return {};
  std::string ticket(login.Json().at("data").at("SessionTicket").as_string());
  auto tok = testclient::HttpCall(o.host, o.port, "POST", "/Client/GetPhotonAuthenticationToken", "{}",
                                  {{"X-Authorization", ticket}});
  if (tok.status != 200) return {};
  return {ticket, std::string(tok.Json().at("data").at("PhotonCustomAuthenticationToken").as_string())};
}

std::string Field(const std::string& text, const char* name) {
  auto v = json::parse(text).as_object().at("data").as_object().at(name);
  return std::string(v.as_string());
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double P99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
}

/// The cores of this process: the healthy player's (the first) and the attack's (the others; all
/// of them when there is only one).
struct Cores {
  cpu_set_t healthy, attack;
  int total = 1;  ///< cores of the process
  Cores() {
    cpu_set_t all;
    CPU_ZERO(&healthy);
    CPU_ZERO(&attack);
    if (sched_getaffinity(0, sizeof all, &all) != 0) return;
    attack = all;
    healthy = all;
    int first = -1;
    for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
      if (CPU_ISSET(c, &all)) first = c;
    if (CPU_COUNT(&all) >= 2) {
      CPU_ZERO(&healthy);
      CPU_SET(first, &healthy);
      CPU_CLR(first, &attack);
    }
    total = std::max(1, CPU_COUNT(&all));
  }
  void PinHealthy() const { pthread_setaffinity_np(pthread_self(), sizeof healthy, &healthy); }
  void PinAttack() const { pthread_setaffinity_np(pthread_self(), sizeof attack, &attack); }
};

/// CPU seconds this process has used (all threads).
double OwnCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// CPU seconds a process has used, from /proc (0 when it cannot be read).
double ProcessCpuSeconds(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto paren = text.rfind(')');
  if (paren == std::string::npos) return 0;
  std::istringstream fields(text.substr(paren + 2));
  std::string skip;
  // Fields 3 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> skip;
  double utime = 0, stime = 0;
  fields >> utime >> stime;
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// One healthy player: a guest with a realtime connection in the lobby and an e-mail account
/// signed in once from its own address before, each player from an address of its own.
struct HealthyPlayer {
  std::string from, ticket, signInBody;
  std::unique_ptr<testclient::TestIo> io;
  std::unique_ptr<testclient::WsClient> ws;
};

/// A ready healthy player, or an empty ticket with the reason printed.
HealthyPlayer MakeHealthyPlayer(const FloodOptions& o, int k) {
  HealthyPlayer p;
  p.from = "127.0.9." + std::to_string(1 + k);
  auto login =
      testclient::HttpCall(o.host, o.port, "POST", "/Client/LoginWithCustomID",
                           json::serialize(json::object{{"CustomId", "healthy-player-device-" + std::to_string(k)},
                                                        {"CreateAccount", true}}),
                           {}, 10000, p.from);
  if (login.status != 200) {
    std::fprintf(stderr, "ludo-load: healthy player %d cannot sign in (%d)\n", k, login.status);
    return {};
  }
  std::string ticket(login.Json().at("data").at("SessionTicket").as_string());
  auto tok = testclient::HttpCall(o.host, o.port, "POST", "/Client/GetPhotonAuthenticationToken", "{}",
                                  {{"X-Authorization", ticket}}, 10000, p.from);
  if (tok.status != 200) return {};
  std::string token(tok.Json().at("data").at("PhotonCustomAuthenticationToken").as_string());
  p.io = std::make_unique<testclient::TestIo>();
  p.ws = std::make_unique<testclient::WsClient>(*p.io);
  if (!p.ws->Connect(o.host, o.port, "/realtime", nullptr, 5000, {}, p.from)) return {};
  p.ws->Send(json::object{{"op", "auth"}, {"Token", token}});
  if (!p.ws->Got("authOk", 5000)) return {};
  p.signInBody = json::serialize(
      json::object{{"Email", "healthy-" + std::to_string(k) + "@example.test"}, {"Password", "healthy-password"}});
  testclient::HttpCall(o.host, o.port, "POST", "/Client/RegisterPlayFabUser", p.signInBody, {}, 10000, p.from);
  if (testclient::HttpCall(o.host, o.port, "POST", "/Client/LoginWithEmailAddress", p.signInBody, {}, 10000, p.from)
          .status != 200) {
    std::fprintf(stderr, "ludo-load: healthy player %d cannot sign in by e-mail\n", k);
    return {};
  }
  p.ticket = std::move(ticket);
  return p;
}

/// Every healthy player's calls until `end`, each at a player's pace (a backend call and a ping
/// every 50 ms, an e-mail sign-in every 2 s), their starts spread over the period so the server
/// sees a steady stream; all on the healthy player's core.
Phase MeasurePhase(const std::string& host, int port, std::vector<HealthyPlayer>& players, const Cores& cores,
                   Clock::time_point end) {
  constexpr auto kPeriod = std::chrono::milliseconds(50);
  std::vector<Phase> each(players.size());
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (std::size_t k = 0; k < players.size(); ++k)
    threads.emplace_back([&, k] {
      cores.PinHealthy();
      HealthyPlayer& p = players[k];
      Phase& phase = each[k];
      auto next = start + kPeriod * static_cast<int>(k) / static_cast<int>(players.size());
      for (std::size_t i = 0;; ++i) {
        std::this_thread::sleep_until(next);
        const auto t0 = Clock::now();
        if (t0 >= end) break;
        auto r = testclient::HttpCall(host, port, "POST", "/Client/GetUserData", "{}", {{"X-Authorization", p.ticket}},
                                      10000, p.from);
        const auto t1 = Clock::now();
        if (r.status == 200)
          phase.backendMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        else
          ++phase.failures;
        p.ws->Send(json::object{{"op", "ping"}, {"t", static_cast<std::int64_t>(i)}});
        if (p.ws->Got("pong", 10000))
          phase.pingMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
        else
          ++phase.failures;
        // An e-mail sign-in every 2 s, the players' turns spread over them: the hashing lane's
        // honest use (16 players make 8 a second, one each 125 ms, about a quarter of two hashing threads).
        if ((i + k * 40 / players.size()) % 40 == 0) {
          const auto t2 = Clock::now();
          auto in = testclient::HttpCall(host, port, "POST", "/Client/LoginWithEmailAddress", p.signInBody, {}, 10000,
                                         p.from);
          if (in.status == 200)
            phase.signInMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
          else
            ++phase.failures;
        }
        // A steady pace: a call that took longer than the period is not made up for by a burst.
        next = std::max(next + kPeriod, Clock::now());
      }
    });
  for (auto& t : threads) t.join();
  Phase all;
  for (auto& e : each) {
    all.backendMs.insert(all.backendMs.end(), e.backendMs.begin(), e.backendMs.end());
    all.pingMs.insert(all.pingMs.end(), e.pingMs.begin(), e.pingMs.end());
    all.signInMs.insert(all.signInMs.end(), e.signInMs.begin(), e.signInMs.end());
    all.failures += e.failures;
  }
  return all;
}

}  // namespace

int RunFlood(const FloodOptions& o) {
  const Cores cores;
  cores.PinHealthy();
  std::vector<HealthyPlayer> players;
  for (int k = 0; k < o.healthyPlayers; ++k) {
    players.push_back(MakeHealthyPlayer(o, k));
    if (players.back().ticket.empty()) return 1;
  }
  const auto phaseLength = std::chrono::seconds(o.seconds);
  Phase before = MeasurePhase(o.host, o.port, players, cores, Clock::now() + phaseLength), during, after;

  std::atomic<long> attempts{0}, refused{0}, held{0}, answered{0}, closed{0}, reset{0};
  std::vector<std::thread> attackers;
  std::vector<int> sockets;
  // What the attacks need before they start.
  std::pair<std::string, std::string> attacker, victim;
  testclient::TestIo attackIo, victimIo;
  testclient::WsClient attackChat(attackIo), victimChat(victimIo);
  std::vector<std::unique_ptr<testclient::WsClient>> authed;
  std::atomic<long> delivered{0};
  if (o.kind == "private" || o.kind == "sockets") {
    attacker = Guest(o, "flood-attacker-device-1");
    victim = Guest(o, "flood-victim-device-1");
    if (attacker.first.empty() || victim.first.empty()) return 1;
  }
  if (o.kind == "private") {
    auto victimId =
        testclient::HttpCall(o.host, o.port, "POST", "/Client/GetUserData", "{}", {{"X-Authorization", victim.first}});
    std::string id = Field(victimId.body, "PlayFabId");
    auto attackerId = testclient::HttpCall(o.host, o.port, "POST", "/Client/GetUserData", "{}",
                                           {{"X-Authorization", attacker.first}});
    // Friends both ways, so the messages pass the friends check and are delivered: what holds
    // them back is the limits per sender and per pair alone.
    testclient::HttpCall(o.host, o.port, "POST", "/Client/AddFriend",
                         json::serialize(json::object{{"FriendPlayFabId", id}}), {{"X-Authorization", attacker.first}});
    testclient::HttpCall(o.host, o.port, "POST", "/Client/AddFriend",
                         json::serialize(json::object{{"FriendPlayFabId", Field(attackerId.body, "PlayFabId")}}),
                         {{"X-Authorization", victim.first}});
    if (!victimChat.Connect(o.host, o.port, "/chat") || !attackChat.Connect(o.host, o.port, "/chat")) return 1;
    victimChat.Send(json::object{{"op", "auth"}, {"Token", victim.second}});
    attackChat.Send(json::object{{"op", "auth"}, {"Token", attacker.second}});
    if (!victimChat.Got("connected", 5000) || !attackChat.Got("connected", 5000)) return 1;
    victimChat.SetHandler([&](std::string_view text) {
      if (text.find("\"privateMessage\"") != std::string_view::npos) ++delivered;
    });
    attackChat.SetHandler([&](std::string_view text) {
      if (text.find("\"RateLimited\"") != std::string_view::npos || text.find("\"Busy\"") != std::string_view::npos)
        ++refused;
    });
    attackChat.Send(json::object{{"op", "privateMessage"}, {"target", id}, {"message", "hello"}});
    victim.first = id;
  }
  auto floodStart = Clock::now();
  auto floodEnd = floodStart + std::chrono::seconds(o.seconds);
  const double ownCpuBefore = OwnCpuSeconds(), serverCpuBefore = ProcessCpuSeconds(o.serverPid);
  if (o.kind == "private") {
    attackers.emplace_back([&] {
      cores.PinAttack();
      const std::string text = json::serialize(
          json::object{{"op", "privateMessage"}, {"target", victim.first}, {"message", std::string(1000, 'x')}});
      while (Clock::now() < floodEnd) {
        attackChat.Send(text);
        ++attempts;
        // Both loops run on this thread only.
        attackIo.Poll();
        victimIo.Poll();
      }
      attackIo.RunFor(200);
      victimIo.RunFor(200);
    });
  } else if (o.kind == "sockets") {
    attackers.emplace_back([&] {
      cores.PinAttack();
      while (Clock::now() < floodEnd && static_cast<int>(authed.size()) < o.attackers) {
        auto c = std::make_unique<testclient::WsClient>(attackIo);
        ++attempts;
        // From an address of its own, like the sign-in and connection floods.
        if (!c->Connect(o.host, o.port, "/realtime", nullptr, 5000, {}, "127.0.0.2")) {
          ++refused;
          continue;
        }
        c->Send(json::object{{"op", "auth"}, {"Token", attacker.second}});
        if (c->Got("authOk", 1000))
          authed.push_back(std::move(c));
        else
          ++refused;
      }
      std::this_thread::sleep_until(floodEnd);
    });
  } else if (o.kind == "hashing") {
    for (int t = 0; t < o.attackers; ++t)
      attackers.emplace_back([&, t] {
        cores.PinAttack();
        // Each thread its own address of 127.0.0.0/8.
        const std::string from = "127.0." + std::to_string(1 + t / 250) + "." + std::to_string(2 + t % 250);
        for (int i = 0; Clock::now() < floodEnd; ++i) {
          std::string body = json::serialize(json::object{
              {"Email", "nobody-" + std::to_string(t) + "-" + std::to_string(i) + "@example.test"}, {"Password", "x"}});
          auto r = testclient::HttpCall(o.host, o.port, "POST", "/Client/LoginWithEmailAddress", body, {}, 10000, from);
          ++attempts;
          if (r.status == 429 || r.status == 503) ++refused;
          if (r.status == 401) ++answered;
        }
      });
  } else if (o.kind == "signin") {
    for (int t = 0; t < o.attackers; ++t)
      attackers.emplace_back([&, t] {
        cores.PinAttack();
        for (int i = 0; Clock::now() < floodEnd; ++i) {
          std::string body = json::serialize(json::object{{"Email", "victim" + std::to_string(t % 4) + "@example.test"},
                                                          {"Password", "guess-" + std::to_string(i)}});
          std::string req =
              "POST /Client/LoginWithEmailAddress HTTP/1.1\r\nHost: x\r\nContent-Type: "
              "application/json\r\nConnection: close\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body;
          int status = AttackRequest(o, req);
          ++attempts;
          if (status == 429 || status == 503) ++refused;
          if (status == 401) ++answered;
        }
      });
  } else {
    attackers.emplace_back([&] {
      cores.PinAttack();
      while (Clock::now() < floodEnd && static_cast<int>(sockets.size()) < o.attackers) {
        int fd = ConnectFromOtherAddress(o);
        ++attempts;
        if (fd < 0) {
          ++refused;
          continue;
        }
        sockets.push_back(fd);
      }
      std::this_thread::sleep_until(floodEnd);
    });
  }
  during = MeasurePhase(o.host, o.port, players, cores, floodEnd);
  for (auto& a : attackers) a.join();
  const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
  const double ownCores = (OwnCpuSeconds() - ownCpuBefore) / floodSeconds;
  const double serverCores = (ProcessCpuSeconds(o.serverPid) - serverCpuBefore) / floodSeconds;
  if (o.kind == "connections") {
    // What became of the held sockets, all read at once without waiting (read one by one with a
    // wait each, the last ones were read after the server's 30-s limit for a request to arrive).
    for (int fd : sockets) {
      char buf[256];
      ssize_t n = ::recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
      if (n > 12 && (std::atoi(buf + 9) == 429 || std::atoi(buf + 9) == 503))
        ++refused;
      else if (n == 0)
        ++closed;  // refused past the server's bound of refusals in flight: closed unanswered
      else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        ++held;
      else
        ++reset;
      ::close(fd);
    }
  }
  authed.clear();
  after = MeasurePhase(o.host, o.port, players, cores, Clock::now() + std::min(phaseLength, std::chrono::seconds(5)));
  if (o.kind == "private") std::printf("{\"private_messages_delivered\":%ld}\n", delivered.load());
  if (o.kind == "sockets") std::printf("{\"sockets_authenticated\":%ld}\n", attempts.load() - refused.load());
  std::printf("{\"flood\":\"%s\",\"signin_ms_median\":[%.2f,%.2f,%.2f],\"signin_ms_p99\":[%.2f,%.2f,%.2f]}\n",
              o.kind.c_str(), Median(before.signInMs), Median(during.signInMs), Median(after.signInMs),
              P99(before.signInMs), P99(during.signInMs), P99(after.signInMs));
  std::printf(
      "{\"flood\":\"%s\",\"attackers\":%d,\"seconds\":%d,\"attack_attempts\":%ld,\"attack_refused\":%ld,"
      "\"attack_answered_401\":%ld,\"attack_sockets_held\":%ld,\"attack_closed_unanswered\":%ld,"
      "\"attack_reset\":%ld,\"healthy_players\":%d,\"backend_samples\":[%zu,%zu,%zu],\"signin_samples\":[%zu,%zu,%zu],"
      "\"backend_ms_median\":[%.2f,%.2f,%.2f],\"backend_ms_p99\":[%.2f,%.2f,%.2f],"
      "\"ping_ms_median\":[%.2f,%.2f,%.2f],\"ping_ms_p99\":[%.2f,%.2f,%.2f],\"healthy_failures\":[%d,%d,%d]}\n",
      o.kind.c_str(), o.attackers, o.seconds, attempts.load(), refused.load(), answered.load(), held.load(),
      closed.load(), reset.load(), o.healthyPlayers, before.backendMs.size(), during.backendMs.size(),
      after.backendMs.size(), before.signInMs.size(), during.signInMs.size(), after.signInMs.size(),
      Median(before.backendMs), Median(during.backendMs), Median(after.backendMs), P99(before.backendMs),
      P99(during.backendMs), P99(after.backendMs), Median(before.pingMs), Median(during.pingMs), Median(after.pingMs),
      P99(before.pingMs), P99(during.pingMs), P99(after.pingMs), before.failures, during.failures, after.failures);
  // The tool's own CPU (the attack's and the healthy player's threads) against the cores it has:
  // past 90 % the attack's threads queue for a core and the healthy player's times include that.
  const double ownBusy = ownCores / cores.total;
  std::printf(
      "{\"flood\":\"%s\",\"load_cores\":%d,\"load_cpu_cores_used\":%.2f,\"load_cpu_busy\":%.2f,"
      "\"server_cpu_cores_used\":%.2f,\"server_cpu_us_per_attempt\":%.1f}\n",
      o.kind.c_str(), cores.total, ownCores, ownBusy, serverCores,
      attempts.load() > 0 ? serverCores * floodSeconds * 1e6 / static_cast<double>(attempts.load()) : 0.0);
  if (ownBusy > 0.9)
    std::fprintf(stderr,
                 "ludo-load: this tool used %.0f %% of its cores during the flood: its own threads queued for a core, "
                 "so the healthy player's times measure this tool too (give it more cores with --load-cpus, or fewer "
                 "--attackers)\n",
                 ownBusy * 100);
  std::fflush(stdout);
  return before.failures + during.failures + after.failures == 0 ? 0 : 1;
}

}  // namespace ludo::load
