#include "tools/ludo-load/LoadRun.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/TableList.h"
#include "server/testclient/TestClient.h"
#include "services/net/NetIo.h"
#include "tools/ludo-load/FrameTally.h"
#include "tools/ludo-load/SignIn.h"
#include "tools/ludo-load/TableSeat.h"

namespace ludo::load {

namespace {

namespace rt = protocol::realtime;
using Clock = std::chrono::steady_clock;

/// The stake of a refereed room: the ladder's lowest.
constexpr int kStake = protocol::tables::kStakeLadder[0];
/// A new guest's coins (the wallet's grant at the first sign-in).
constexpr long kNewGuestCoins = 2;
/// How often the keep-alive due times are looked at.
constexpr int kKeepAliveCheckMs = 20;

// Steady-clock time has no calendar meaning, but readings from different threads of this process
// can be subtracted, which the event timestamps rely on.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// Nanoseconds this thread has waited for a core while it could run (the scheduler's own count).
double RunQueueWaitSeconds() {
  std::ifstream in("/proc/thread-self/schedstat");
  long long running = 0, waiting = 0;
  in >> running >> waiting;
  return static_cast<double>(waiting) / 1e9;
}

// Scans the Linux status file for the resident-set line. For "VmRSS:   51200 kB" the label's six
// characters are cut off and stol stops at the unit, giving 51200. An unknown pid or unreadable
// file gives 0.
long ReadRssKb(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// CPU time the process has used since it began, user plus system. The kernel counts it in clock
// ticks, so 250 + 50 ticks at 100 ticks per second give 3.0 seconds.
double ReadCpuSeconds(int pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses, which may itself hold spaces or a ')'.
  // Splitting after the last ')' keeps the later field numbers right.
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Counting starts at 3 because the pid and the name were cut off; fields 14 and 15 are user and
  // system ticks.
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes the value at rank p * (n - 1), rounded down: for 1000 samples and p = 0.99 that is index
// 989. nth_element reorders the caller's vector, so sample order is lost, but repeated calls on
// the same vector still give correct results. No samples gives 0.
double Percentile(std::vector<std::uint32_t>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

std::uint64_t Draw() {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  return rng();
}

std::string RandomHex(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    auto b = static_cast<unsigned>(Draw() & 0xff);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

/// What each connection has seen.
struct Client {
  std::unique_ptr<testclient::WsClient> ws;
  std::string host;
  int port = 0;
  std::string id;
  bool authed = false, joined = false, failed = false, leftRoom = false;
  std::int64_t pingEveryMs = 0, nextPingMs = 0;
  int table = -1;             ///< its refereed or plain room here
  std::string room;           ///< the table it sits at (random tables)
  std::int64_t askedNs = 0;   ///< when it asked for a table
  std::int64_t seatedNs = 0;  ///< when it sat down
  std::string moveTo;         ///< a moveToNode not yet followed: the node's address
  std::string moveToken;
  std::string moveNode;  ///< the node's id, which the cluster's entry routes by
  std::string moveRoom;
  int fanout = 3;  ///< deliveries one of its events makes
  // refereed
  TableSeat seat;
  bool playing = false, queued = false, revealed = false;
  std::int64_t rollSentNs = 0;  ///< its roll request on its way
  std::int64_t pingSentNs = 0;  ///< its keep-alive on its way
  long coins = kNewGuestCoins;
};

/// A room of four of this thread's clients. Refereed: it forms, plays a match, and forms again.
struct Table {
  enum class State { Waiting, Creating, Joining, Closing, Playing, Ending, Failed };
  std::vector<std::size_t> members;
  std::string run;  ///< this run's own mark, so that runs against one server do not meet
  int number = 0;
  int generation = 0;
  State state = State::Waiting;
  std::unordered_map<std::string, std::int64_t> sentNs;  ///< when each step in flight went out, by its key
  std::string Name() const { return "load-" + run + "-" + std::to_string(number) + "-" + std::to_string(generation); }
};

/// One client thread: its own event loop, its share of the connections and rooms.
struct Worker {
  const LoadOptions* o = nullptr;
  GuestReserve* reserve = nullptr;
  testclient::TestIo io;
  std::vector<int> clientIndex;  ///< global client numbers
  std::vector<Client> clients;
  std::vector<Table> tables;
  std::vector<std::unique_ptr<testclient::WsClient>> retired;  ///< connections left behind
  std::deque<std::size_t> ready;                               ///< seats whose step is due
  FrameTally tally;
  std::vector<std::uint32_t> answerUs, deliveryUs, loopLagUs, pingUs;
  std::vector<std::uint32_t> windowUs;  ///< answer (or delivery) latencies since the last progress line
  std::mutex windowMutex;
  std::atomic<long> sentNow{0}, errorsNow{0};
  long sent = 0, delivered = 0, expectedDeliveries = 0, rolls = 0, moves = 0, handOvers = 0, matches = 0;
  long errors = 0, mismatches = 0, pings = 0, signInFailures = 0;
  long framesIn = 0, framesOut = 0;  ///< frames heard and sent in the measured phase
  std::map<std::string, long> errorKinds;
  bool measuring = false;
  double busy = 0;    ///< this thread's CPU share of the measured phase
  double waited = 0;  ///< the share of it this thread was ready to run but had no core
  std::int64_t lastKeepAliveMs = 0;

  static std::int64_t NowMs() { return NowNs() / 1000000; }

  void Send(Client& c, const rt::Request& r) {
    if (!c.ws || c.ws->closed()) return;
    c.ws->Send(rt::Encode(r));
    if (measuring) ++framesOut;
  }

  void RecordDelivery(std::uint32_t us) {
    deliveryUs.push_back(us);
    std::lock_guard lock(windowMutex);
    windowUs.push_back(us);
  }

  void Handle(std::size_t k, std::string_view text) {
    if (measuring) ++framesIn;
    auto m = tally.Decode(text);
    if (!m) return;
    Client& c = clients[k];
    std::visit(
        [&](const auto& msg) {
          using T = std::decay_t<decltype(msg)>;
          if constexpr (std::is_same_v<T, rt::AuthOk>) {
            c.authed = true;
            c.id = msg.userId;
            // The game's own cadence for the server's idle limit.
            c.pingEveryMs = services::net::NetIo::KeepAliveIntervalMs(msg.idleTimeoutMs);
            // The first at a random point of the interval: devices that signed in together do not
            // ping together for ever after (a burst every interval would measure its own queue).
            c.nextPingMs = NowMs() + 1 + static_cast<std::int64_t>(Draw() % static_cast<std::uint64_t>(c.pingEveryMs));
          } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
            c.joined = true;
            c.leftRoom = false;
            c.seatedNs = NowNs();
            c.room = msg.room.name;
          } else if constexpr (std::is_same_v<T, rt::LeftRoom>) {
            c.joined = false;
            c.leftRoom = true;
          } else if constexpr (std::is_same_v<T, rt::MoveToNode>) {
            c.moveTo = msg.address;
            c.moveToken = msg.token;
            c.moveNode = msg.node;
            c.moveRoom = msg.room;
          } else if constexpr (std::is_same_v<T, rt::ErrorMessage>) {
            ++errors;
            ++errorsNow;
            ++errorKinds[std::string(protocol::ErrorName(msg.code)) + (msg.op.empty() ? "" : " (" + msg.op + ")")];
            if (msg.op == rt::Auth::kOp || !c.authed) c.failed = true;
            // A room that cannot form is given up (and counted), not waited for.
            if ((msg.op == rt::CreateRoom::kOp || msg.op == rt::JoinRoom::kOp) && c.table >= 0)
              tables[static_cast<std::size_t>(c.table)].state = Table::State::Failed;
            if (msg.code == protocol::ErrorCode::NotEnoughCoins) c.coins = 0;
            // A refused step leaves this seat's match apart from the server's: ask for it again,
            // as a device does.
            if (msg.op == rt::RaiseEvent::kOp && c.playing && c.seat.seated())
              Send(c, rt::ResyncMatch{c.seat.matchId()});
          } else if constexpr (std::is_same_v<T, rt::Event>) {
            OnEvent(k, msg);
          } else if constexpr (std::is_same_v<T, rt::SeatsFixed>) {
            if (c.seat.Seat(msg, 0, c.id)) {
              c.coins -= kStake;
              c.revealed = false;
              Send(c, rt::ContributeSeed{msg.matchId, RandomHex(32)});
              rt::RaiseEvent ready;
              ready.code = 179;
              ready.content = protocol::EventContent::Int(0);
              Send(c, ready);
            }
          } else if constexpr (std::is_same_v<T, rt::MatchSeeds>) {
            if (c.seat.seated()) c.playing = true;
            if (c.table >= 0) tables[static_cast<std::size_t>(c.table)].state = Table::State::Playing;
            Consider(k);
          } else if constexpr (std::is_same_v<T, rt::MatchReveal>) {
            if (c.table >= 0 && !c.revealed) {
              Table& t = tables[static_cast<std::size_t>(c.table)];
              if (t.state == Table::State::Playing) {
                t.state = Table::State::Ending;
                if (measuring) ++matches;
              }
            }
            c.revealed = true;
            c.playing = false;
            c.seat.Clear();
            Send(c, rt::LeaveRoom{});
          } else if constexpr (std::is_same_v<T, rt::Pong>) {
            if (c.pingSentNs > 0 && measuring)
              pingUs.push_back(static_cast<std::uint32_t>((NowNs() - std::exchange(c.pingSentNs, 0)) / 1000));
          } else if constexpr (std::is_same_v<T, rt::MatchSnapshot>) {
            // The match again as the server has it, after a step of this seat was refused.
            if (c.seat.seated() && !c.seat.Rebuild(msg.steps)) ++mismatches;
            c.rollSentNs = 0;
            Consider(k);
          } else if constexpr (std::is_same_v<T, rt::MatchSettled>) {
            if (msg.balance >= 0) c.coins = msg.balance;
          }
        },
        *m);
    if (c.table >= 0) Advance(tables[static_cast<std::size_t>(c.table)]);
  }

  void OnEvent(std::size_t k, const rt::Event& e) {
    Client& c = clients[k];
    if (!o->refereed) {
      std::int64_t at = 0;
      if (e.content.type != protocol::ContentType::Text ||
          std::from_chars(e.content.text.data(), e.content.text.data() + e.content.text.size(), at).ec != std::errc())
        return;
      if (measuring) {
        RecordDelivery(static_cast<std::uint32_t>(std::max<std::int64_t>(0, NowNs() - at) / 1000));
        ++delivered;
      }
      return;
    }
    // The server's roll that answers this seat's own request.
    const bool mine = e.code == 50 && e.sender == rt::kServerActor && c.seat.awaitingRoll();
    std::string key;
    switch (c.seat.OnEvent(e, &key)) {
      case TableSeat::Heard::Other:
        return;
      case TableSeat::Heard::Mismatch:
        ++mismatches;
        return;
      case TableSeat::Heard::Step:
        break;
    }
    const std::int64_t now = NowNs();
    if (mine && c.rollSentNs > 0 && measuring) {
      answerUs.push_back(static_cast<std::uint32_t>((now - std::exchange(c.rollSentNs, 0)) / 1000));
      std::lock_guard lock(windowMutex);
      windowUs.push_back(answerUs.back());
      ++rolls;
    }
    if (c.table >= 0 && measuring) {
      const Table& t = tables[static_cast<std::size_t>(c.table)];
      // A step nobody here sent (the server's clock played it) has no time to measure.
      if (auto at = t.sentNs.find(key); at != t.sentNs.end())
        deliveryUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, now - at->second) / 1000));
      ++delivered;
    }
    Consider(k);
  }

  void Consider(std::size_t k) {
    Client& c = clients[k];
    if (c.playing && !c.queued && c.seat.HasTurn()) {
      c.queued = true;
      ready.push_back(k);
    }
  }

  /// The seat's step now, if it still has one.
  bool Step(std::size_t k) {
    Client& c = clients[k];
    c.queued = false;
    auto step = c.seat.NextStep();
    if (!step) return false;
    Table& t = tables[static_cast<std::size_t>(c.table)];
    const std::int64_t now = NowNs();
    t.sentNs[c.seat.lastKey()] = now;
    if (c.seat.lastWasRoll()) c.rollSentNs = now;
    if (measuring) {
      if (step->code == 51) ++moves;
      if (step->code == 172) ++handOvers;
      expectedDeliveries += c.seat.lastWasRoll() ? 4 : 3;
    }
    Send(c, *step);
    Consider(k);
    return true;
  }

  /// Moves a refereed room on to its next state.
  void Advance(Table& t) {
    auto all = [&](auto pred) {
      return std::all_of(t.members.begin(), t.members.end(), [&](std::size_t k) { return pred(clients[k]); });
    };
    Client& first = clients[t.members[0]];
    switch (t.state) {
      case Table::State::Waiting: {
        if (!all([](const Client& c) { return c.authed && !c.joined; })) return;
        rt::CreateRoom create;
        create.name = t.Name();
        create.options.maxPlayers = 4;
        if (o->refereed) {
          create.options.props["pc"] = std::int32_t{kStake};
          create.options.props["md"] = std::int32_t{0};
        }
        t.state = Table::State::Creating;
        t.sentNs.clear();
        Send(first, create);
        return;
      }
      case Table::State::Creating:
        if (!first.joined) return;
        for (std::size_t i = 1; i < t.members.size(); ++i) Send(clients[t.members[i]], rt::JoinRoom{t.Name()});
        t.state = Table::State::Joining;
        return;
      case Table::State::Joining:
        if (!all([](const Client& c) { return c.joined; })) return;
        if (!o->refereed) {
          t.state = Table::State::Playing;
          return;
        }
        Send(first, rt::SetRoomFlags{false, false});
        t.state = Table::State::Closing;
        return;
      case Table::State::Closing:
      case Table::State::Playing:
      case Table::State::Failed:
        return;
      case Table::State::Ending: {
        if (!all([](const Client& c) { return c.leftRoom || !c.joined; })) return;
        // A seat whose coins cannot pay the next stake makes way for a new guest.
        for (std::size_t k : t.members)
          if (clients[k].coins < kStake && !Replace(k)) return;
        ++t.generation;
        t.state = Table::State::Waiting;
        return Advance(t);
      }
    }
  }

  /// A new guest in the seat of client k; false while none is signed in yet.
  bool Replace(std::size_t k) {
    std::string token = reserve ? reserve->Take() : std::string();
    if (token.empty()) return false;
    Client& c = clients[k];
    if (c.ws) {
      c.ws->Close();
      retired.push_back(std::move(c.ws));
    }
    c.authed = c.joined = c.leftRoom = c.failed = false;
    c.coins = kNewGuestCoins;
    Open(k, token);
    return true;
  }

  void Open(std::size_t k, const std::string& token) {
    Client& c = clients[k];
    c.ws = std::make_unique<testclient::WsClient>(io);
    // After a move through a cluster's entry, the path names the room's node.
    const std::string path = c.moveNode.empty() ? "/realtime" : "/realtime?node=" + c.moveNode;
    if (token.empty() || !c.ws->Connect(c.host, c.port, path, nullptr, 10000)) {
      c.failed = true;
      return;
    }
    c.ws->SetHandler([this, k](std::string_view m) { Handle(k, m); });
    rt::Auth auth;
    auth.token = token;
    auth.version = rt::kProtocolVersion;
    c.ws->Send(rt::Encode(rt::Request{auth}));
  }

  /// Pings every connection whose keep-alive is due: in every phase, as the game does.
  void KeepAlive() {
    const std::int64_t now = NowMs();
    if (now - lastKeepAliveMs < kKeepAliveCheckMs) return;
    lastKeepAliveMs = now;
    for (auto& c : clients)
      if (c.authed && c.pingEveryMs > 0 && now >= c.nextPingMs && c.ws && !c.ws->closed()) {
        Send(c, rt::Ping{now});
        c.nextPingMs = now + c.pingEveryMs;
        c.pingSentNs = NowNs();
        ++pings;
      }
  }

  /// Runs the loop until pred() or the timeout, keeping every connection alive meanwhile.
  bool Pump(const std::function<bool()>& pred, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (Clock::now() >= deadline) return false;
      KeepAlive();
      io.RunUntil(pred, kKeepAliveCheckMs);
    }
    return true;
  }

  void Connect(const std::vector<std::string>& tokens) {
    clients.resize(clientIndex.size());
    for (std::size_t k = 0; k < clientIndex.size(); ++k) {
      Client& c = clients[k];
      c.host = o->host;
      c.port = o->port;
      if (!o->nodes.empty())
        std::tie(c.host, c.port) = o->nodes[static_cast<std::size_t>(clientIndex[k]) % o->nodes.size()];
      const std::string& token = tokens[static_cast<std::size_t>(clientIndex[k])];
      if (token.empty()) ++signInFailures;
      Open(k, token);
      if (k % 64 == 63) io.Poll();
    }
    Pump(
        [&] {
          return std::all_of(clients.begin(), clients.end(), [](const Client& c) { return c.authed || c.failed; });
        },
        60000);
  }

  void FillRooms() {
    for (auto& t : tables) Advance(t);
    Pump(
        [&] {
          return std::all_of(tables.begin(), tables.end(), [](const Table& t) {
            return t.state == Table::State::Playing || t.state == Table::State::Failed;
          });
        },
        60000);
    Pump([] { return false; }, 200);  // let the join notifications settle before measuring
  }

  /// Follows the moves the server asked for: a new connection to the room's node, its token, the join.
  void FollowMoves() {
    for (std::size_t k = 0; k < clients.size(); ++k) {
      Client& c = clients[k];
      if (c.moveTo.empty()) continue;
      std::string address = std::exchange(c.moveTo, std::string());
      auto colon = address.rfind(':');
      if (colon == std::string::npos) {
        c.failed = true;
        continue;
      }
      if (c.ws) {
        c.ws->Close();
        retired.push_back(std::move(c.ws));
      }
      c.host = address.substr(0, colon);
      c.port = std::stoi(address.substr(colon + 1));
      c.authed = false;
      Open(k, c.moveToken);
      Send(c, rt::JoinRoom{c.moveRoom});
    }
  }

  /// Every connection asks join-random for a four-player table, one after the other.
  void FillRandom() {
    for (std::size_t k = 0; k < clients.size(); ++k) {
      Client& c = clients[k];
      if (c.failed) continue;
      c.askedNs = NowNs();
      rt::JoinRandomOrCreate j;
      j.expected["load"] = std::string("table");
      j.expectedMaxPlayers = 4;
      Send(c, j);
      Pump(
          [&] {
            FollowMoves();
            return c.joined || c.failed;
          },
          10000);
    }
    Pump([] { return false; }, 200);
  }

  void Run(double rate, Clock::time_point start, Clock::time_point end) {
    measuring = true;
    const double cpu0 = ThreadCpuSeconds();
    const double wait0 = RunQueueWaitSeconds();
    std::vector<std::size_t> senders;
    if (!o->refereed) {
      for (const auto& t : tables)
        for (std::size_t k : t.members) senders.push_back(k);
      if (tables.empty())
        for (std::size_t k = 0; k < clients.size(); ++k)
          if (clients[k].joined) senders.push_back(k);
    }
    std::size_t next = 0;
    auto lastTurn = Clock::now(), lastSample = lastTurn;
    Clock::duration worstTurn{};
    while (Clock::now() < end) {
      const long due = static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count() * rate);
      if (o->refereed) {
        while (sent < due && !ready.empty()) {
          std::size_t k = ready.front();
          ready.pop_front();
          if (Step(k)) ++sent;
        }
      } else {
        for (; sent < due && !senders.empty(); ++sent) {
          Client& c = clients[senders[next]];
          rt::RaiseEvent e;
          e.code = 50;
          e.content = protocol::EventContent::Text(std::to_string(NowNs()));
          Send(c, e);
          expectedDeliveries += c.fanout;
          next = (next + 1) % senders.size();
        }
      }
      sentNow = sent;
      KeepAlive();
      if (o->refereed)
        for (auto& t : tables)
          if (t.state == Table::State::Ending) Advance(t);
      if (o->busyPoll) {
        // Never asleep: a frame waits only for the turn of the loop it arrives in (the longest
        // turn of each millisecond is kept).
        io.Poll();
        const auto now = Clock::now();
        worstTurn = std::max(worstTurn, now - lastTurn);
        lastTurn = now;
        if (now - lastSample >= std::chrono::milliseconds(1)) {
          loopLagUs.push_back(static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::microseconds>(std::exchange(worstTurn, {})).count()));
          lastSample = now;
        }
        continue;
      }
      // How late the loop comes back to its frames: what a frame may wait on this tool.
      const auto deadline = Clock::now() + std::chrono::milliseconds(1);
      io.RunFor(1);
      loopLagUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - deadline).count())));
    }
    const double wall = std::max(1e-9, std::chrono::duration<double>(Clock::now() - start).count());
    busy = (ThreadCpuSeconds() - cpu0) / wall;
    waited = (RunQueueWaitSeconds() - wait0) / wall;
  }

  void Drain() {
    if (!o->refereed)
      Pump([&] { return delivered >= expectedDeliveries; }, 3000);
    else
      Pump([] { return false; }, 200);
    measuring = false;
  }
};

int CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

LoadReport MeasureLoad(const LoadOptions& o) {
  LoadReport report;
  const int threads = std::max(1, std::min(o.threads > 0 ? o.threads : CoresAvailable(),
                                           o.randomTables ? std::max(1, o.clients / 4) : std::max(1, o.rooms)));
  auto nodeOf = [&](int i) {
    return o.nodes.empty() ? std::make_pair(o.host, o.port) : o.nodes[static_cast<std::size_t>(i) % o.nodes.size()];
  };
  std::unique_ptr<GuestReserve> reserve;
  if (o.refereed)
    reserve = std::make_unique<GuestReserve>(nodeOf(0).first, nodeOf(0).second,
                                             static_cast<std::size_t>(std::max(8, o.rooms / 4)));
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threads; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->o = &o;
    workers.back()->reserve = reserve.get();
  }
  for (int i = 0; i < o.clients; ++i) workers[static_cast<std::size_t>((i / 4) % threads)]->clientIndex.push_back(i);
  const std::string run = RandomHex(4);
  if (!o.randomTables)
    for (int r = 0; r < o.rooms; ++r) {
      Worker& w = *workers[static_cast<std::size_t>(r % threads)];
      Table t;
      t.run = run;
      t.number = r;
      // Room r is played by clients 4r..4r+3, all of them in this worker.
      for (int k = 0; k < 4; ++k) {
        auto at = std::find(w.clientIndex.begin(), w.clientIndex.end(), 4 * r + k);
        t.members.push_back(static_cast<std::size_t>(at - w.clientIndex.begin()));
      }
      w.tables.push_back(std::move(t));
    }
  auto parallel = [&](auto fn) {
    std::vector<std::thread> ts;
    for (auto& w : workers) ts.emplace_back([&fn, &w] { fn(*w); });
    for (auto& t : ts) t.join();
  };

  long rssBefore = ReadRssKb(o.serverPid);
  auto holdStart = Clock::now();
  const std::vector<std::string> tokens = SignInGuests(o.clients, std::max(4, 2 * threads), nodeOf, "load-device-");
  parallel([&](Worker& w) { w.Connect(tokens); });
  for (auto& w : workers) {
    for (std::size_t k = 0; k < w->clients.size(); ++k) {
      w->clients[k].table = -1;
      report.held += w->clients[k].authed ? 1 : 0;
    }
    for (std::size_t t = 0; t < w->tables.size(); ++t)
      for (std::size_t k : w->tables[t].members) w->clients[k].table = static_cast<int>(t);
    report.signInFailures += w->signInFailures;
  }
  const double holdSeconds = std::chrono::duration<double>(Clock::now() - holdStart).count();
  long rssHeld = ReadRssKb(o.serverPid);
  std::vector<std::uint32_t> seatUs;
  std::map<std::string, int> seated;
  if (o.randomTables) {
    parallel([&](Worker& w) { w.FillRandom(); });
    for (auto& w : workers)
      for (auto& c : w->clients)
        if (c.joined) {
          ++seated[c.room];
          ++report.inRooms;
          seatUs.push_back(static_cast<std::uint32_t>((c.seatedNs - c.askedNs) / 1000));
        }
    for (auto& w : workers)
      for (auto& c : w->clients)
        if (c.joined) c.fanout = seated[c.room] - 1;
  } else {
    parallel([&](Worker& w) { w.FillRooms(); });
    for (auto& w : workers)
      for (auto& t : w->tables)
        for (std::size_t k : t.members) report.inRooms += w->clients[k].joined ? 1 : 0;
  }

  const double cpuBefore = ReadCpuSeconds(o.serverPid);
  const double selfBefore = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }();
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(o.seconds);
  if (o.progressSeconds > 0) std::fprintf(stderr, "ludo-load: measuring for %ld s\n", o.seconds);
  std::vector<std::thread> runners;
  for (auto& w : workers) {
    const double share = o.randomTables ? static_cast<double>(std::count_if(w->clients.begin(), w->clients.end(),
                                                                            [](const Client& c) { return c.joined; })) /
                                              static_cast<double>(std::max<long>(1, report.inRooms))
                                        : static_cast<double>(w->tables.size()) / std::max(1, o.rooms);
    runners.emplace_back(
        [&, share, w = w.get()] { w->Run(static_cast<double>(o.eventsPerSecond) * share, start, end); });
  }
  // A progress line every few seconds: the pace so far and the answers of the last stretch.
  long lastSent = 0;
  auto lastAt = start;
  for (int n = 1; o.progressSeconds > 0; ++n) {
    auto at = start + std::chrono::seconds(static_cast<long>(n) * o.progressSeconds);
    if (at >= end) break;
    std::this_thread::sleep_until(at);
    std::vector<std::uint32_t> window;
    long sentSoFar = 0, errorsSoFar = 0;
    for (auto& w : workers) {
      std::lock_guard lock(w->windowMutex);
      window.insert(window.end(), w->windowUs.begin(), w->windowUs.end());
      w->windowUs.clear();
      sentSoFar += w->sentNow;
      errorsSoFar += w->errorsNow;
    }
    const double stretch = std::chrono::duration<double>(at - lastAt).count();
    std::fprintf(stderr, "ludo-load: %ld s of %ld: %.0f events/s, %s p50 %.0f us p99 %.0f us, %ld errors\n",
                 static_cast<long>(n) * o.progressSeconds, o.seconds,
                 static_cast<double>(sentSoFar - lastSent) / stretch, o.refereed ? "answer" : "delivery",
                 Percentile(window, 0.5), Percentile(window, 0.99), errorsSoFar);
    lastSent = sentSoFar;
    lastAt = at;
  }
  for (auto& t : runners) t.join();
  const double cpuAfter = ReadCpuSeconds(o.serverPid);
  timespec selfNow{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &selfNow);
  const double selfCpu = static_cast<double>(selfNow.tv_sec) + static_cast<double>(selfNow.tv_nsec) / 1e9 - selfBefore;
  parallel([&](Worker& w) { w.Drain(); });

  std::vector<std::uint32_t> answers, deliveries, lag, pingRtts;
  FrameTally frames;
  std::map<std::string, long> errorKinds;
  for (auto& w : workers) {
    answers.insert(answers.end(), w->answerUs.begin(), w->answerUs.end());
    deliveries.insert(deliveries.end(), w->deliveryUs.begin(), w->deliveryUs.end());
    lag.insert(lag.end(), w->loopLagUs.begin(), w->loopLagUs.end());
    pingRtts.insert(pingRtts.end(), w->pingUs.begin(), w->pingUs.end());
    frames.Add(w->tally);
    report.eventsSent += w->sent;
    report.deliveries += w->delivered;
    report.deliveriesExpected += w->expectedDeliveries;
    report.rollsAnswered += w->rolls;
    report.moves += w->moves;
    report.handOvers += w->handOvers;
    report.matchesEnded += w->matches;
    report.errors += w->errors;
    report.mismatches += w->mismatches;
    report.pings += w->pings;
    report.framesIn += w->framesIn;
    report.framesOut += w->framesOut;
    report.busiestThreadCpu = std::max(report.busiestThreadCpu, w->busy);
    report.longestCoreWait = std::max(report.longestCoreWait, w->waited);
    for (auto& [kind, n] : w->errorKinds) errorKinds[kind] += n;
  }
  if (reserve) report.signInFailures += reserve->failures();
  report.seconds = static_cast<double>(o.seconds);
  report.unknownFrames = frames.unknown();
  report.malformedFrames = frames.malformed();
  report.pongs = frames.Count(rt::ServerMessage(rt::Pong{}).index());
  report.frames = frames.Json();
  report.answerP50Us = Percentile(answers, 0.5);
  report.answerP99Us = Percentile(answers, 0.99);
  report.answerP999Us = Percentile(answers, 0.999);
  report.deliveryP50Us = Percentile(deliveries, 0.5);
  report.deliveryP99Us = Percentile(deliveries, 0.99);
  report.deliveryP999Us = Percentile(deliveries, 0.999);
  report.loopLagP99Us = Percentile(lag, 0.99);
  report.pingP50Us = Percentile(pingRtts, 0.5);
  report.pingP99Us = Percentile(pingRtts, 0.99);
  // This tool's own share of what it measures: a busy client thread answers its frames late, and
  // a loop that comes back late adds its lag to every latency it reports.
  const double reportedP99 = o.refereed ? report.answerP99Us : report.deliveryP99Us;
  if (!o.busyPoll && report.busiestThreadCpu > 0.6)
    report.saturated += "a client thread was busy " + std::to_string(static_cast<int>(report.busiestThreadCpu * 100)) +
                        " % of the time (use more --threads or cores); ";
  if (reportedP99 > 0 && report.loopLagP99Us > 100 && report.loopLagP99Us > 0.2 * reportedP99)
    report.saturated += "its loops left frames waiting up to " + std::to_string(static_cast<int>(report.loopLagP99Us)) +
                        " us (p99) against a reported p99 of " + std::to_string(static_cast<int>(reportedP99)) +
                        " us (its cores are shared or too few); ";
  if (report.longestCoreWait > 0.01)
    report.saturated += "a client thread waited for a core " +
                        std::to_string(static_cast<int>(report.longestCoreWait * 1000)) +
                        " ms a second (the machine is busy, or the tool's cores are shared); ";
  if (!report.saturated.empty()) report.saturated.resize(report.saturated.size() - 2);

  std::string errorJson = "{";
  for (auto& [kind, n] : errorKinds)
    errorJson += (errorJson.size() > 1 ? "," : "") + std::string("\"") + kind + "\":" + std::to_string(n);
  errorJson += "}";
  const double seconds = report.seconds;
  std::printf(
      "{\"mode\":\"%s\",\"clients\":%d,\"held\":%ld,\"sign_in_failures\":%ld,\"hold_seconds\":%.2f,"
      "\"server_rss_kb_before\":%ld,\"server_rss_kb_held\":%ld,\"server_kb_per_client\":%.1f,\"rooms\":%d,"
      "\"players_in_rooms\":%ld,\"seconds\":%ld,\"events_asked_per_sec\":%d,\"events_sent\":%ld,"
      "\"events_per_sec\":%.0f,\"rolls_answered\":%ld,\"moves\":%ld,\"hand_overs\":%ld,\"matches_ended\":%ld,"
      "\"deliveries\":%ld,\"deliveries_expected\":%ld,\"deliveries_per_sec\":%.0f,"
      "\"answer_p50_us\":%.0f,\"answer_p99_us\":%.0f,\"answer_p999_us\":%.0f,"
      "\"delivery_p50_us\":%.0f,\"delivery_p99_us\":%.0f,\"delivery_p999_us\":%.0f,"
      "\"errors\":%ld,\"error_kinds\":%s,\"mismatched_steps\":%ld,\"unknown_frames\":%ld,\"malformed_frames\":%ld,"
      "\"frames\":%s,\"pings\":%ld,\"pongs\":%ld,\"ping_p50_us\":%.0f,\"ping_p99_us\":%.0f,"
      "\"frames_heard_per_sec\":%.0f,\"frames_sent_per_sec\":%.0f,\"server_cpu_share\":%.3f,\"load_threads\":%d,\"load_"
      "cpu_share\":%.3f,\"load_busiest_thread\":%.3f,"
      "\"load_loop_lag_p99_us\":%.0f,\"load_core_wait_ms_per_sec\":%.1f,\"nodes\":%zu,\"tables\":%d,\"seat_p50_us\":%."
      "0f,\"seat_p99_us\":%.0f,"
      "\"load_saturated\":\"%s\"}\n",
      o.refereed ? "refereed" : "relay", o.clients, report.held, report.signInFailures, holdSeconds, rssBefore, rssHeld,
      report.held > 0 ? static_cast<double>(rssHeld - rssBefore) / static_cast<double>(report.held) : 0.0, o.rooms,
      report.inRooms, o.seconds, o.eventsPerSecond, report.eventsSent, static_cast<double>(report.eventsSent) / seconds,
      report.rollsAnswered, report.moves, report.handOvers, report.matchesEnded, report.deliveries,
      report.deliveriesExpected, static_cast<double>(report.deliveries) / seconds, report.answerP50Us,
      report.answerP99Us, report.answerP999Us, report.deliveryP50Us, report.deliveryP99Us, report.deliveryP999Us,
      report.errors, errorJson.c_str(), report.mismatches, report.unknownFrames, report.malformedFrames,
      report.frames.c_str(), report.pings, report.pongs, report.pingP50Us, report.pingP99Us,
      static_cast<double>(report.framesIn) / seconds, static_cast<double>(report.framesOut) / seconds,
      (cpuAfter - cpuBefore) / seconds, threads, selfCpu / seconds, report.busiestThreadCpu, report.loopLagP99Us,
      report.longestCoreWait * 1000, o.nodes.empty() ? std::size_t{1} : o.nodes.size(),
      o.randomTables ? static_cast<int>(seated.size()) : o.rooms, Percentile(seatUs, 0.5), Percentile(seatUs, 0.99),
      report.saturated.c_str());
  std::fflush(stdout);
  if (!report.saturated.empty()) std::fprintf(stderr, "ludo-load: load tool saturated: %s\n", report.saturated.c_str());
  if (errorKinds.count(std::string(protocol::ErrorName(protocol::ErrorCode::RateLimited)) + " (raise)") > 0)
    std::fprintf(stderr,
                 "ludo-load: the server refused events over its allowance for one room member (%.1f events/s a "
                 "member were asked): spread the rate over more --rooms\n",
                 static_cast<double>(o.eventsPerSecond) / std::max(1, 4 * o.rooms));
  return report;
}

int RunLoad(const LoadOptions& o) {
  const LoadReport r = MeasureLoad(o);
  const long seats = o.randomTables ? o.clients : 4L * o.rooms;
  const bool clean = r.held == o.clients && r.inRooms == seats && r.unknownFrames == 0 && r.malformedFrames == 0 &&
                     r.mismatches == 0 && r.errors == 0;
  return clean && (o.refereed || r.deliveries == r.deliveriesExpected) ? 0 : 1;
}

}  // namespace ludo::load
