#include "tools/ludo-load/LoadRun.h"

#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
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
  std::string room;           ///< the table it sits at (random tables)
  std::int64_t askedNs = 0;   ///< when it asked for a table
  std::int64_t seatedNs = 0;  ///< when it sat down
  std::string moveTo;         ///< a moveToNode not yet followed: the node's address
  std::string moveToken;
  std::string moveRoom;
  std::string moveNode;  ///< the node's id, which the cluster's entry routes by
  int fanout = 3;  ///< deliveries one of its events makes
};

/// The text of a string field of a JSON message ("" when absent).
std::string Field(std::string_view message, std::initializer_list<const char*> path) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(message, ec);
  if (ec) return {};
  const boost::json::value* at = &v;
  for (const char* key : path) {
    if (!at->is_object() || !at->as_object().contains(key)) return {};
    at = &at->as_object().at(key);
  }
  return at->is_string() ? std::string(at->as_string()) : std::string();
}

/// One client thread: its own event loop, its share of the connections and rooms.
struct Worker {
  testclient::TestIo io;
  std::vector<int> clientIndex;  ///< global client numbers
  std::vector<int> rooms;        ///< rooms this worker fills
  std::vector<std::unique_ptr<testclient::WsClient>> clients;
  std::vector<ClientState> state;
  std::vector<std::uint32_t> latencyUs;
  long delivered = 0;
  long sent = 0;
  int connectFailures = 0;
  bool measuring = false;
  bool refereed = false;
  std::map<int, std::size_t> local;                            ///< global client number -> position here
  std::vector<std::unique_ptr<testclient::WsClient>> retired;  ///< connections left by a move
  long expectedDeliveries = 0;

  std::function<void(std::string_view)> Handler(ClientState* st) {
    return [this, st](std::string_view m) {
      if (m.find("\"op\":\"event\"") != std::string_view::npos) {
        auto v = m.find("\"v\":\"");
        if (v == std::string_view::npos) return;
        std::int64_t at = 0;
        std::from_chars(m.data() + v + 5, m.data() + m.size(), at);
        if (measuring) {
          latencyUs.push_back(static_cast<std::uint32_t>((NowNs() - at) / 1000));
          ++delivered;
        }
      } else if (m.find("\"op\":\"authOk\"") != std::string_view::npos) {
        st->authed = true;
      } else if (m.find("\"op\":\"joinedRoom\"") != std::string_view::npos) {
        st->joined = true;
        st->seatedNs = NowNs();
        st->room = Field(m, {"room", "name"});
      } else if (m.find("\"op\":\"moveToNode\"") != std::string_view::npos) {
        st->moveTo = Field(m, {"address"});
        st->moveToken = Field(m, {"token"});
        st->moveRoom = Field(m, {"room"});
        st->moveNode = Field(m, {"node"});
      } else if (m.find("\"op\":\"error\"") != std::string_view::npos) {
        st->failed = true;
      }
    };
  }

  void Connect(const LoadOptions& o, const server::TokenSigner& signer) {
    state.resize(clientIndex.size());
    for (std::size_t k = 0; k < clientIndex.size(); ++k) {
      local[clientIndex[k]] = k;
      auto c = std::make_unique<testclient::WsClient>(io);
      std::string host = o.host;
      int port = o.port;
      if (!o.nodes.empty()) std::tie(host, port) = o.nodes[static_cast<std::size_t>(clientIndex[k]) % o.nodes.size()];
      if (!c->Connect(host, port, "/realtime", nullptr, 10000)) {
        ++connectFailures;
        state[k].failed = true;
      }
      ClientState* st = &state[k];
      c->SetHandler(Handler(st));
      char id[32];
      std::snprintf(id, sizeof id, "LOAD%012d", clientIndex[k]);
      c->Send("{\"op\":\"auth\",\"Token\":\"" + signer.Issue(server::TokenKind::Realtime, id, server::NowUnix(), 3600) +
              "\"}");
      clients.push_back(std::move(c));
    }
    io.RunUntil(
        [&] {
          return std::all_of(state.begin(), state.end(), [](const ClientState& s) { return s.authed || s.failed; });
        },
        60000);
  }

  bool Joined(int client) const {
    const ClientState& s = state[local.at(client)];
    return s.joined || s.failed;
  }

  void FillRooms() {
    // A refereed room is a private table of the game's, at the ladder's lowest stake.
    for (int r : rooms)
      clients[local[4 * r]]->Send("{\"op\":\"createRoom\",\"name\":\"load-" + std::to_string(r) +
                                  "\",\"options\":{\"maxPlayers\":4" +
                                  (refereed ? ",\"props\":{\"pc\":1},\"lobbyProps\":[\"pc\"]" : "") + "}}");
    io.RunUntil([&] { return std::all_of(rooms.begin(), rooms.end(), [&](int r) { return Joined(4 * r); }); }, 60000);
    for (int r : rooms)
      for (int k = 1; k < 4; ++k)
        clients[local[4 * r + k]]->Send("{\"op\":\"joinRoom\",\"name\":\"load-" + std::to_string(r) + "\"}");
    io.RunUntil(
        [&] {
          for (int r : rooms)
            for (int k = 1; k < 4; ++k)
              if (!Joined(4 * r + k)) return false;
          return true;
        },
        60000);
    if (refereed) {
      // The room closes for its match: the server fixes the seats and starts the referee.
      for (int r : rooms) clients[local[4 * r]]->Send("{\"op\":\"setRoomFlags\",\"isOpen\":false}");
      io.RunFor(300);
    }
    io.RunFor(200);  // let the join notifications settle before measuring
  }

  /// Follows the moves the server asked for: a new connection to the room's node, its token, the join.
  void FollowMoves() {
    for (std::size_t k = 0; k < state.size(); ++k) {
      ClientState& st = state[k];
      if (st.moveTo.empty()) continue;
      std::string address = std::exchange(st.moveTo, std::string());
      auto colon = address.rfind(':');
      auto c = std::make_unique<testclient::WsClient>(io);
      if (colon == std::string::npos ||
          !c->Connect(address.substr(0, colon), std::stoi(address.substr(colon + 1)),
                      st.moveNode.empty() ? "/realtime" : "/realtime?node=" + st.moveNode, nullptr, 10000)) {
        st.failed = true;
        continue;
      }
      c->SetHandler(Handler(&st));
      c->Send("{\"op\":\"auth\",\"Token\":\"" + st.moveToken + "\"}");
      c->Send("{\"op\":\"joinRoom\",\"name\":\"" + st.moveRoom + "\"}");
      clients[k]->Close();
      retired.push_back(std::move(clients[k]));
      clients[k] = std::move(c);
    }
  }

  /// Every connection asks join-random for a four-player table, one after the other.
  void FillRandom() {
    for (std::size_t k = 0; k < clients.size(); ++k) {
      ClientState& st = state[k];
      if (st.failed) continue;
      st.askedNs = NowNs();
      clients[k]->Send("{\"op\":\"joinRandomOrCreate\",\"expected\":{\"load\":\"table\"},\"expectedMaxPlayers\":4}");
      io.RunUntil(
          [&] {
            FollowMoves();
            return st.joined || st.failed;
          },
          10000);
    }
    io.RunFor(200);
  }

  void Relay(double eventsPerSecond, Clock::time_point start, Clock::time_point end) {
    measuring = true;
    std::vector<std::size_t> senders;
    for (int r : rooms)
      for (int k = 0; k < 4; ++k) senders.push_back(local[4 * r + k]);
    if (rooms.empty())
      for (std::size_t k = 0; k < state.size(); ++k)
        if (state[k].joined) senders.push_back(k);
    if (senders.empty()) return;
    std::size_t next = 0;
    while (Clock::now() < end) {
      double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      long due = static_cast<long>(elapsed * eventsPerSecond);
      for (; sent < due; ++sent) {
        clients[senders[next]]->Send(std::string("{\"op\":\"raise\",\"code\":") + (refereed ? "175" : "50") +
                                     ",\"ct\":\"text\",\"v\":\"" + std::to_string(NowNs()) + "\"}");
        expectedDeliveries += state[senders[next]].fanout;
        next = (next + 1) % senders.size();
      }
      io.RunFor(1);
    }
  }

  void Drain() {
    io.RunUntil([&] { return delivered >= expectedDeliveries; }, 3000);
    measuring = false;
  }
};

}  // namespace

int RunLoad(const LoadOptions& o) {
  server::TokenSigner signer(o.secret);
  int threads = std::max(1, std::min(o.threads, o.rooms > 0 ? o.rooms : 1));
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threads; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->refereed = o.refereed;
  }
  for (int i = 0; i < o.clients; ++i) workers[static_cast<std::size_t>((i / 4) % threads)]->clientIndex.push_back(i);
  if (!o.randomTables)
    for (int r = 0; r < o.rooms; ++r) workers[static_cast<std::size_t>(r % threads)]->rooms.push_back(r);

  auto parallel = [&](auto fn) {
    std::vector<std::thread> ts;
    for (auto& w : workers) ts.emplace_back([&fn, &w] { fn(*w); });
    for (auto& t : ts) t.join();
  };

  // Baseline: sequential ping round trips of one idle connection, before any load.
  std::vector<std::uint32_t> pingUs;
  {
    testclient::TestIo io;
    testclient::WsClient c(io);
    if (c.Connect(o.nodes.empty() ? o.host : o.nodes[0].first, o.nodes.empty() ? o.port : o.nodes[0].second,
                  "/realtime")) {
      for (int i = 0; i < 1000; ++i) {
        std::int64_t t0 = NowNs();
        c.Send("{\"op\":\"ping\",\"t\":1}");
        if (!c.Receive(1000)) break;
        pingUs.push_back(static_cast<std::uint32_t>((NowNs() - t0) / 1000));
      }
    }
  }
  double pingP50 = Percentile(pingUs, 0.5), pingP99 = Percentile(pingUs, 0.99);
  // The same with a pause before each ping: shows what waking idle threads costs on this machine.
  std::vector<std::uint32_t> pausedPingUs;
  {
    testclient::TestIo io;
    testclient::WsClient c(io);
    if (c.Connect(o.nodes.empty() ? o.host : o.nodes[0].first, o.nodes.empty() ? o.port : o.nodes[0].second,
                  "/realtime")) {
      for (int i = 0; i < 200; ++i) {
        io.RunFor(5);
        std::int64_t t0 = NowNs();
        c.Send("{\"op\":\"ping\",\"t\":1}");
        if (!c.Receive(1000)) break;
        pausedPingUs.push_back(static_cast<std::uint32_t>((NowNs() - t0) / 1000));
      }
    }
  }
  double pausedP50 = Percentile(pausedPingUs, 0.5), pausedP99 = Percentile(pausedPingUs, 0.99);

  long rssBefore = ReadRssKb(o.serverPid);
  auto holdStart = Clock::now();
  parallel([&](Worker& w) { w.Connect(o, signer); });
  double holdSeconds = std::chrono::duration<double>(Clock::now() - holdStart).count();
  long held = 0, inRooms = 0;
  int connectFailures = 0;
  for (auto& w : workers) {
    held += std::count_if(w->state.begin(), w->state.end(), [](const ClientState& s) { return s.authed; });
    connectFailures += w->connectFailures;
  }
  long rssHeld = ReadRssKb(o.serverPid);
  std::vector<std::uint32_t> seatUs;
  int tables = 0;
  if (o.randomTables) {
    parallel([&](Worker& w) { w.FillRandom(); });
    std::map<std::string, int> seated;
    for (auto& w : workers)
      for (auto& st : w->state)
        if (st.joined) {
          ++seated[st.room];
          ++inRooms;
          seatUs.push_back(static_cast<std::uint32_t>((st.seatedNs - st.askedNs) / 1000));
        }
    tables = static_cast<int>(seated.size());
    for (auto& w : workers)
      for (auto& st : w->state)
        if (st.joined) st.fanout = seated[st.room] - 1;
  } else {
    parallel([&](Worker& w) { w.FillRooms(); });
    for (auto& w : workers)
      for (int r : w->rooms)
        for (int k = 0; k < 4; ++k) inRooms += w->state[w->local[4 * r + k]].joined ? 1 : 0;
  }
  double seatP50 = Percentile(seatUs, 0.5), seatP99 = Percentile(seatUs, 0.99);

  double cpuBefore = ReadCpuSeconds(o.serverPid);
  auto start = Clock::now();
  auto end = start + std::chrono::seconds(o.seconds);
  parallel([&](Worker& w) {
    // Each worker raises its share: by its rooms, or with random tables by its seated players.
    double share = o.randomTables ? static_cast<double>(std::count_if(w.state.begin(), w.state.end(),
                                                                      [](const ClientState& c) { return c.joined; })) /
                                        std::max<long>(1, inRooms)
                                  : static_cast<double>(w.rooms.size()) / o.rooms;
    w.Relay(static_cast<double>(o.eventsPerSecond) * share, start, end);
  });
  double cpuAfter = ReadCpuSeconds(o.serverPid);
  parallel([&](Worker& w) { w.Drain(); });

  std::vector<std::uint32_t> latencyUs;
  long sent = 0, delivered = 0, expected = 0;
  for (auto& w : workers) {
    latencyUs.insert(latencyUs.end(), w->latencyUs.begin(), w->latencyUs.end());
    sent += w->sent;
    delivered += w->delivered;
    expected += w->expectedDeliveries;
  }
  double relaySeconds = static_cast<double>(o.seconds);
  double p50 = Percentile(latencyUs, 0.50), p99 = Percentile(latencyUs, 0.99), p999 = Percentile(latencyUs, 0.999);
  double maxUs = latencyUs.empty() ? 0 : *std::max_element(latencyUs.begin(), latencyUs.end());
  std::printf(
      "{\"clients\":%d,\"held\":%ld,\"connect_failures\":%d,\"hold_seconds\":%.2f,\"server_rss_kb_before\":%ld,"
      "\"server_rss_kb_held\":%ld,\"server_kb_per_client\":%.1f,\"rooms\":%d,\"players_in_rooms\":%ld,"
      "\"events_sent\":%ld,\"deliveries\":%ld,\"deliveries_expected\":%ld,\"deliveries_per_sec\":%.0f,"
      "\"relay_p50_us\":%.0f,\"relay_p99_us\":%.0f,\"relay_p999_us\":%.0f,\"relay_max_us\":%.0f,"
      "\"server_cpu_share\":%.3f,\"idle_ping_p50_us\":%.0f,\"idle_ping_p99_us\":%.0f,\"paused_ping_p50_us\":%.0f,"
      "\"paused_ping_p99_us\":%.0f,\"nodes\":%zu,\"tables\":%d,\"seat_p50_us\":%.0f,\"seat_p99_us\":%.0f}\n",
      o.clients, held, connectFailures, holdSeconds, rssBefore, rssHeld,
      held > 0 ? static_cast<double>(rssHeld - rssBefore) / static_cast<double>(held) : 0.0, o.rooms, inRooms, sent,
      delivered, expected, static_cast<double>(delivered) / relaySeconds, p50, p99, p999, maxUs,
      (cpuAfter - cpuBefore) / relaySeconds, pingP50, pingP99, pausedP50, pausedP99,
      o.nodes.empty() ? std::size_t{1} : o.nodes.size(), o.randomTables ? tables : o.rooms, seatP50, seatP99);
  std::fflush(stdout);
  const long seats = o.randomTables ? o.clients : 4L * o.rooms;
  return held == o.clients && inRooms == seats && delivered == expected ? 0 : 1;
}

}  // namespace ludo::load
