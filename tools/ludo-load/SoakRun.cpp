#include "tools/ludo-load/SoakRun.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "protocol/RealtimeMessages.h"
#include "server/testclient/TestClient.h"
#include "services/net/NetIo.h"
#include "tools/ludo-load/FrameTally.h"
#include "tools/ludo-load/SignIn.h"

namespace ludo::load {

namespace {

namespace rt = protocol::realtime;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;

// Both ends of an event are in this process, so a steady-clock reading sent as text can be
// subtracted on arrival.
std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Resident memory from the Linux status file in kB, or 0 when the pid is unknown or the file
// cannot be read.
long ReadRssKb(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Player {
  std::unique_ptr<testclient::WsClient> ws;
  bool authed = false, inLobby = false, joined = false, failed = false;
  std::int64_t pingEveryUs = 0, nextPingUs = 0;
};

/// One thread's share: its event loop, players and rooms.
struct SoakWorker {
  testclient::TestIo io;
  std::vector<int> indices;
  std::vector<Player> players;
  std::vector<std::uint32_t> windowUs;  ///< relay latencies of the current sample window
  std::mutex windowMutex;
  std::atomic<long> delivered{0}, undecodable{0}, errors{0};
  FrameTally tally;  ///< read by the sampler only after the hold
  std::mt19937_64 rng{std::random_device{}()};
  long sent = 0;
  int signInFailures = 0;

  void Handle(Player& p, std::string_view text) {
    // Every message is decoded in full, as the game's realtime client does.
    auto m = tally.Decode(text);
    if (!m) {
      ++undecodable;
      return;
    }
    std::visit(
        [&](const auto& msg) {
          using T = std::decay_t<decltype(msg)>;
          if constexpr (std::is_same_v<T, rt::AuthOk>) {
            p.authed = true;
            // The game's own keep-alive cadence for the server's idle limit.
            p.pingEveryUs = std::int64_t{services::net::NetIo::KeepAliveIntervalMs(msg.idleTimeoutMs)} * 1000;
            // The first at a random point of the interval, so that players do not ping in step.
            p.nextPingUs = NowUs() + 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(p.pingEveryUs));
          } else if constexpr (std::is_same_v<T, rt::JoinedLobby>) {
            p.inLobby = true;
          } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
            p.joined = true;
          } else if constexpr (std::is_same_v<T, rt::Event>) {
            std::int64_t at =
                msg.content.type == protocol::ContentType::Text ? std::atoll(msg.content.text.c_str()) : 0;
            if (at > 0) {
              std::lock_guard lock(windowMutex);
              windowUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, NowUs() - at)));
            }
            ++delivered;
          } else if constexpr (std::is_same_v<T, rt::ErrorMessage>) {
            ++errors;
          }
        },
        *m);
  }

  /// Pings every player whose keep-alive is due, as the game does in every phase.
  void KeepAlive() {
    std::int64_t now = NowUs();
    for (auto& p : players)
      if (p.authed && p.pingEveryUs > 0 && !p.ws->closed() && now >= p.nextPingUs) {
        p.ws->Send(rt::Encode(rt::Request{rt::Ping{now / 1000}}));
        p.nextPingUs = now + p.pingEveryUs;
      }
  }

  /// Runs the loop until pred() or the timeout, keeping every player alive meanwhile.
  template <class Pred>
  void Pump(Pred pred, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred() && Clock::now() < deadline) {
      KeepAlive();
      io.RunUntil(pred, 20);
    }
  }

  void Start(const SoakOptions& o, const std::vector<std::string>& tokens) {
    players.resize(indices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const std::string& token = tokens[static_cast<std::size_t>(indices[k])];
      Player& p = players[k];
      p.ws = std::make_unique<testclient::WsClient>(io);
      if (token.empty() || !p.ws->Connect(o.host, o.port, "/realtime", nullptr, 10000)) {
        ++signInFailures;
        p.failed = true;
        continue;
      }
      p.ws->SetHandler([this, &p](std::string_view m) { Handle(p, m); });
      p.ws->Send(rt::Encode(rt::Request{rt::Auth{token, {}, {}, {}, rt::kProtocolVersion, {}}}));
      if (k % 64 == 63) io.Poll();
    }
    auto all = [&](auto pred) { return std::all_of(players.begin(), players.end(), pred); };
    Pump([&] { return all([](const Player& p) { return p.authed || p.failed; }); }, 120000);
    for (auto& p : players)
      if (p.authed) p.ws->Send(rt::Encode(rt::Request{rt::JoinLobby{}}));
    Pump([&] { return all([](const Player& p) { return p.inLobby || p.failed || !p.authed; }); }, 60000);
    // Rooms of four, named after their first player's index: the first creates, three join.
    for (std::size_t k = 0; k < players.size(); k += 4)
      if (players[k].inLobby) {
        rt::CreateRoom c;
        c.name = "soak-" + std::to_string(indices[k]);
        c.options.maxPlayers = 4;
        players[k].ws->Send(rt::Encode(rt::Request{c}));
      }
    Pump(
        [&] {
          for (std::size_t k = 0; k < players.size(); k += 4)
            if (players[k].inLobby && !players[k].joined) return false;
          return true;
        },
        60000);
    for (std::size_t k = 0; k < players.size(); ++k)
      if (k % 4 != 0 && players[k].inLobby)
        players[k].ws->Send(rt::Encode(rt::Request{rt::JoinRoom{"soak-" + std::to_string(indices[k - k % 4])}}));
    Pump([&] { return all([](const Player& p) { return p.joined || !p.inLobby; }); }, 60000);
  }

  /// Keeps every player alive and raises events until `end`.
  void Hold(const SoakOptions& o, Clock::time_point end) {
    std::vector<std::size_t> senders;
    for (std::size_t k = 0; k < players.size(); ++k)
      if (players[k].joined) senders.push_back(k);
    double rate = o.eventsPerRoomPerSecond * static_cast<double>(senders.size()) / 4.0;
    auto start = Clock::now();
    std::size_t next = 0;
    while (Clock::now() < end) {
      KeepAlive();
      long due = static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count() * rate);
      for (; sent < due && !senders.empty(); ++sent) {
        Player& p = players[senders[next]];
        next = (next + 1) % senders.size();
        rt::RaiseEvent e;
        e.code = 50;
        e.content = protocol::EventContent::Text(std::to_string(NowUs()));
        if (!p.ws->closed()) p.ws->Send(rt::Encode(rt::Request{e}));
      }
      io.RunFor(5);
    }
  }

  // Counts players that had authenticated and whose connection is now closed. Failed sign-ins are
  // reported separately.
  long Dropped() const {
    return std::count_if(players.begin(), players.end(), [](const Player& p) { return p.authed && p.ws->closed(); });
  }
};

// Takes rank p * (n - 1), rounded down, so p = 0.5 of four values is the second smallest. It
// reorders the vector and gives 0 when there are no samples.
double Percentile(std::vector<std::uint32_t>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

int RunSoak(const SoakOptions& o) {
  cpu_set_t cores;
  const int available = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  int threads = std::max(1, o.threads > 0 ? o.threads : available);
  std::vector<std::unique_ptr<SoakWorker>> workers;
  for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<SoakWorker>());
  for (int i = 0; i < o.clients; ++i) workers[static_cast<std::size_t>((i / 4) % threads)]->indices.push_back(i);

  long rssStart = ReadRssKb(o.serverPid);
  auto t0 = Clock::now();
  {
    // Every guest signs in through the backend first, so that no loop waits on a sign-in.
    const std::vector<std::string> tokens = SignInGuests(
        o.clients, std::max(4, 2 * threads), [&](int) { return std::make_pair(o.host, o.port); }, "soak-device-");
    std::vector<std::thread> ts;
    for (auto& w : workers) ts.emplace_back([&o, &w, &tokens] { w->Start(o, tokens); });
    for (auto& t : ts) t.join();
  }
  double startSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  long joined = 0, signInFailures = 0;
  for (auto& w : workers) {
    joined += std::count_if(w->players.begin(), w->players.end(), [](const Player& p) { return p.joined; });
    signInFailures += w->signInFailures;
  }
  std::printf(
      "{\"phase\":\"start\",\"clients\":%d,\"in_rooms\":%ld,\"sign_in_failures\":%ld,\"start_seconds\":%.1f,"
      "\"server_rss_kb\":%ld,\"server_rss_kb_before\":%ld}\n",
      o.clients, joined, signInFailures, startSeconds, ReadRssKb(o.serverPid), rssStart);
  std::fflush(stdout);

  auto holdStart = Clock::now();
  auto end = holdStart + std::chrono::minutes(o.minutes);
  std::vector<std::thread> holders;
  for (auto& w : workers) holders.emplace_back([&o, &w, end] { w->Hold(o, end); });
  std::vector<long> rssSamples;
  std::vector<double> p99Samples;
  long lastDelivered = 0;
  for (int sample = 1; Clock::now() < end; ++sample) {
    std::this_thread::sleep_until(std::min(end, holdStart + std::chrono::seconds(sample * o.sampleSeconds)));
    std::vector<std::uint32_t> window;
    long delivered = 0, dropped = 0, undecodable = 0, errors = 0;
    for (auto& w : workers) {
      {
        std::lock_guard lock(w->windowMutex);
        window.insert(window.end(), w->windowUs.begin(), w->windowUs.end());
        w->windowUs.clear();
      }
      delivered += w->delivered;
      dropped += w->Dropped();
      undecodable += w->undecodable;
      errors += w->errors;
    }
    long rss = ReadRssKb(o.serverPid);
    double p99 = Percentile(window, 0.99), p50 = Percentile(window, 0.5);
    rssSamples.push_back(rss);
    p99Samples.push_back(p99);
    std::printf(
        "{\"phase\":\"sample\",\"t\":%d,\"server_rss_kb\":%ld,\"relay_p50_us\":%.0f,\"relay_p99_us\":%.0f,"
        "\"deliveries\":%ld,\"dropped\":%ld,\"undecodable\":%ld,\"errors\":%ld}\n",
        sample * o.sampleSeconds, rss, p50, p99, delivered - lastDelivered, dropped, undecodable, errors);
    std::fflush(stdout);
    lastDelivered = delivered;
  }
  for (auto& t : holders) t.join();
  long dropped = 0, sent = 0, delivered = 0;
  FrameTally frames;
  for (auto& w : workers) {
    frames.Add(w->tally);
    dropped += w->Dropped();
    sent += w->sent;
    delivered += w->delivered;
  }
  std::sort(p99Samples.begin(), p99Samples.end());
  long rssFirst = rssSamples.empty() ? 0 : rssSamples.front(), rssLast = rssSamples.empty() ? 0 : rssSamples.back();
  long rssMax = rssSamples.empty() ? 0 : *std::max_element(rssSamples.begin(), rssSamples.end());
  std::printf(
      "{\"phase\":\"end\",\"clients\":%d,\"in_rooms\":%ld,\"minutes\":%d,\"dropped\":%ld,\"events_sent\":%ld,"
      "\"deliveries\":%ld,\"deliveries_expected\":%ld,\"server_rss_kb_first\":%ld,\"server_rss_kb_last\":%ld,"
      "\"server_rss_kb_max\":%ld,\"relay_p99_us_median_of_samples\":%.0f,\"unknown_frames\":%ld,"
      "\"malformed_frames\":%ld,\"frames\":%s}\n",
      o.clients, joined, o.minutes, dropped, sent, delivered, sent * 3, rssFirst, rssLast, rssMax,
      p99Samples.empty() ? 0.0 : p99Samples[p99Samples.size() / 2], frames.unknown(), frames.malformed(),
      frames.Json().c_str());
  std::fflush(stdout);
  return dropped == 0 && joined == o.clients ? 0 : 1;
}

}  // namespace ludo::load
