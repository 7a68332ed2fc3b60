#include "tools/ludo-load/LoadRun.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "server/core/TokenSigner.h"
#include "server/testclient/TestClient.h"

namespace ludo::load {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

long ReadRssKb(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double ReadCpuSeconds(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<std::uint32_t>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

/// What each connection has seen.
struct ClientState {
  bool authed = false;
  bool joined = false;
  bool failed = false;
};

}  // namespace

int RunLoad(const LoadOptions& o) {
  testclient::TestIo io;
  server::TokenSigner signer(o.secret);
  std::vector<std::unique_ptr<testclient::WsClient>> clients;
  std::vector<ClientState> state(static_cast<std::size_t>(o.clients));
  std::vector<std::uint32_t> latencyUs;
  latencyUs.reserve(static_cast<std::size_t>(o.eventsPerSecond) * o.seconds * 3 + 1024);
  long delivered = 0;
  bool measuring = false;

  long rssBefore = ReadRssKb(o.serverPid);
  auto holdStart = Clock::now();
  int connectFailures = 0;
  for (int i = 0; i < o.clients; ++i) {
    auto c = std::make_unique<testclient::WsClient>(io);
    if (!c->Connect(o.host, o.port, "/realtime", nullptr, 10000)) {
      ++connectFailures;
      state[static_cast<std::size_t>(i)].failed = true;
    }
    ClientState* st = &state[static_cast<std::size_t>(i)];
    c->SetHandler([st, &latencyUs, &delivered, &measuring](std::string_view m) {
      if (m.find("\"op\":\"event\"") != std::string_view::npos) {
        auto v = m.find("\"v\":\"");
        if (v == std::string_view::npos) return;
        std::int64_t sent = 0;
        std::from_chars(m.data() + v + 5, m.data() + m.size(), sent);
        if (measuring) {
          latencyUs.push_back(static_cast<std::uint32_t>((NowNs() - sent) / 1000));
          ++delivered;
        }
      } else if (m.find("\"op\":\"authOk\"") != std::string_view::npos) {
        st->authed = true;
      } else if (m.find("\"op\":\"joinedRoom\"") != std::string_view::npos) {
        st->joined = true;
      } else if (m.find("\"op\":\"error\"") != std::string_view::npos) {
        st->failed = true;
      }
    });
    char id[32];
    std::snprintf(id, sizeof id, "LOAD%012d", i);
    c->Send("{\"op\":\"auth\",\"Token\":\"" + signer.Issue(server::TokenKind::Realtime, id, server::NowUnix(), 3600) + "\"}");
    clients.push_back(std::move(c));
  }
  auto allAuthed = [&] {
    return std::all_of(state.begin(), state.end(), [](const ClientState& s) { return s.authed || s.failed; });
  };
  io.RunUntil(allAuthed, 60000);
  double holdSeconds = std::chrono::duration<double>(Clock::now() - holdStart).count();
  long held = std::count_if(state.begin(), state.end(), [](const ClientState& s) { return s.authed; });
  long rssHeld = ReadRssKb(o.serverPid);

  // Rooms: seat 0 creates, seats 1..3 join.
  for (int r = 0; r < o.rooms; ++r)
    clients[static_cast<std::size_t>(4 * r)]->Send("{\"op\":\"createRoom\",\"name\":\"load-" + std::to_string(r) +
                                                   "\",\"options\":{\"maxPlayers\":4}}");
  io.RunUntil([&] {
    for (int r = 0; r < o.rooms; ++r)
      if (!state[static_cast<std::size_t>(4 * r)].joined && !state[static_cast<std::size_t>(4 * r)].failed) return false;
    return true;
  }, 60000);
  for (int r = 0; r < o.rooms; ++r)
    for (int k = 1; k < 4; ++k)
      clients[static_cast<std::size_t>(4 * r + k)]->Send("{\"op\":\"joinRoom\",\"name\":\"load-" + std::to_string(r) + "\"}");
  io.RunUntil([&] {
    for (int i = 0; i < 4 * o.rooms; ++i)
      if (!state[static_cast<std::size_t>(i)].joined && !state[static_cast<std::size_t>(i)].failed) return false;
    return true;
  }, 60000);
  long inRooms = std::count_if(state.begin(), state.begin() + 4 * o.rooms, [](const ClientState& s) { return s.joined; });
  io.RunFor(200);  // let the join notifications settle before measuring

  // Relay phase: a steady rate of events from every seat in turn.
  measuring = true;
  double cpuBefore = ReadCpuSeconds(o.serverPid);
  auto start = Clock::now();
  auto end = start + std::chrono::seconds(o.seconds);
  long sent = 0;
  std::size_t nextSender = 0;
  int senders = 4 * o.rooms;
  while (Clock::now() < end) {
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    long due = static_cast<long>(elapsed * o.eventsPerSecond);
    for (; sent < due; ++sent) {
      clients[nextSender]->Send("{\"op\":\"raise\",\"code\":50,\"ct\":\"text\",\"v\":\"" + std::to_string(NowNs()) + "\"}");
      nextSender = (nextSender + 1) % static_cast<std::size_t>(senders);
    }
    io.RunFor(1);
  }
  double cpuAfter = ReadCpuSeconds(o.serverPid);
  long expected = sent * 3;
  io.RunUntil([&] { return delivered >= expected; }, 3000);
  measuring = false;
  double relaySeconds = static_cast<double>(o.seconds);

  double p50 = Percentile(latencyUs, 0.50), p99 = Percentile(latencyUs, 0.99), p999 = Percentile(latencyUs, 0.999);
  double maxUs = latencyUs.empty() ? 0 : *std::max_element(latencyUs.begin(), latencyUs.end());
  std::printf(
      "{\"clients\":%d,\"held\":%ld,\"connect_failures\":%d,\"hold_seconds\":%.2f,\"server_rss_kb_before\":%ld,"
      "\"server_rss_kb_held\":%ld,\"server_kb_per_client\":%.1f,\"rooms\":%d,\"players_in_rooms\":%ld,"
      "\"events_sent\":%ld,\"deliveries\":%ld,\"deliveries_expected\":%ld,\"deliveries_per_sec\":%.0f,"
      "\"relay_p50_us\":%.0f,\"relay_p99_us\":%.0f,\"relay_p999_us\":%.0f,\"relay_max_us\":%.0f,"
      "\"server_cpu_share\":%.3f}\n",
      o.clients, held, connectFailures, holdSeconds, rssBefore, rssHeld,
      held > 0 ? static_cast<double>(rssHeld - rssBefore) / static_cast<double>(held) : 0.0, o.rooms, inRooms, sent,
      delivered, expected, static_cast<double>(delivered) / relaySeconds, p50, p99, p999, maxUs,
      (cpuAfter - cpuBefore) / relaySeconds);
  std::fflush(stdout);
  return held == o.clients && inRooms == 4 * o.rooms && delivered == expected ? 0 : 1;
}

}  // namespace ludo::load
