#include "tools/ludo-load/LoadCommandLine.h"

#include <climits>

#include "options/OptionTable.h"

namespace ludo::load {
namespace {

using options::IntAt;
using options::NumberAt;
using options::Option;
using options::Quoted;
using options::SwitchAt;
using options::TextAt;
using L = LoadCommandLine;
using Values = const std::vector<std::string>&;

enum Group { kTarget, kLoad, kSoak, kFlood, kAny };

// Counts are read in full here; the bounds a run keeps are checked with the whole line.
template <class At>
Option<L> Count(std::string name, std::string value, std::string help, At at, int group) {
  return IntAt<L>(std::move(name), std::move(value), std::move(help), at, 0, INT_MAX, group);
}

const options::OptionTable<L>& Table() {
  static const options::OptionTable<L> table(
      "ludo-load",
      {"The server:", "A load run (the default):", "A soak run (--soak):", "A flood (--flood KIND):", "Any run:"},
      {
          TextAt<L>(
              "--spawn-server", "PATH", "start that ludo-server on loopback for the run (and stop it after)",
              [](auto& l) -> auto& { return l.spawn; }, kTarget),
          TextAt<L>(
              "--server", "HOST:PORT", "a running server", [](auto& l) -> auto& { return l.server; }, kTarget),
          TextAt<L>(
              "--secret-file", "FILE", "not needed any more: every client signs in as a guest (ignored)",
              [](auto& l) -> auto& { return l.secretFile; }, kTarget),
          Option<L>("--servers", {"HOST:PORT,..."}, "a cluster's nodes", kTarget,
                    [](L& l, Values v) -> std::string {
                      l.load.nodes.clear();
                      for (std::size_t start = 0; start <= v[0].size();) {
                        auto end = v[0].find(',', start);
                        std::string one =
                            v[0].substr(start, end == std::string::npos ? std::string::npos : end - start);
                        auto colon = one.rfind(':');
                        int port = 0;
                        if (colon == std::string::npos || colon == 0 || !options::ToInt(one.substr(colon + 1), port) ||
                            port < 1 || port > 65535)
                          return "--servers takes HOST:PORT,HOST:PORT,..., not " + Quoted(v[0]);
                        l.load.nodes.emplace_back(one.substr(0, colon), port);
                        if (end == std::string::npos) break;
                        start = end + 1;
                      }
                      l.server = v[0].substr(0, v[0].find(','));
                      return {};
                    }),
          TextAt<L>(
              "--server-io-threads", "N", "the spawned server's network threads",
              [](auto& l) -> auto& { return l.serverIoThreads; }, kTarget),

          Count(
              "--clients", "N", "connections to hold (at least 4 x rooms, at most 15000)",
              [](auto& l) -> auto& { return l.load.clients; }, kLoad),
          Count(
              "--rooms", "R", "four-player rooms that relay events", [](auto& l) -> auto& { return l.load.rooms; },
              kLoad),
          Count(
              "--events-per-sec", "E", "events raised per second over all rooms (1 to 1000000)",
              [](auto& l) -> auto& { return l.load.eventsPerSecond; }, kLoad),
          Count(
              "--seconds", "S", "length of the run (at least 1; as long as asked)",
              [](auto& l) -> auto& { return l.load.seconds; }, kLoad),
          Count(
              "--threads", "T", "client threads (0: one a core this tool may use; at most 64)",
              [](auto& l) -> auto& { return l.load.threads; }, kLoad),
          Count(
              "--progress-seconds", "P", "a progress line on stderr this often (0: none)",
              [](auto& l) -> auto& { return l.load.progressSeconds; }, kLoad),
          SwitchAt<L>(
              "--busy-poll", "the client loops never sleep (the tool's own latency at its lowest)",
              [](auto& l) -> auto& { return l.load.busyPoll; }, kLoad),
          SwitchAt<L>(
              "--refereed", "the rooms are refereed matches, played turn by turn (else rooms that relay)",
              [](auto& l) -> auto& { return l.load.refereed; }, kLoad),
          SwitchAt<L>(
              "--random-tables", "join random tables across the nodes; seat times measured",
              [](auto& l) -> auto& { return l.load.randomTables; }, kLoad),

          SwitchAt<L>(
              "--soak", "hold the clients for minutes at the game's pace (loopback only)",
              [](auto& l) -> auto& { return l.soakMode; }, kSoak),
          Count(
              "--minutes", "M", "length of the held phase (at least 1; as long as asked)",
              [](auto& l) -> auto& { return l.soak.minutes; }, kSoak),
          Count(
              "--sample-seconds", "S", "one sample line this often (1 to 600)",
              [](auto& l) -> auto& { return l.soak.sampleSeconds; }, kSoak),
          NumberAt<L>(
              "--events-per-room-per-sec", "E", "the rooms' pace (at most 100)",
              [](auto& l) -> auto& { return l.soak.eventsPerRoomPerSecond; }, 0, 100, kSoak),
          Count(
              "--server-pid", "PID", "the running server's process, whose memory is sampled",
              [](auto& l) -> auto& { return l.soak.serverPid; }, kSoak),

          Option<L>("--flood", {"KIND"}, "signin, connections, private, sockets or hashing (from 127.0.0.2)", kFlood,
                    [](L& l, Values v) -> std::string {
                      if (v[0] != "signin" && v[0] != "connections" && v[0] != "private" && v[0] != "sockets" &&
                          v[0] != "hashing")
                        return "--flood takes signin, connections, private, sockets or hashing, not " + Quoted(v[0]);
                      l.floodMode = true;
                      l.flood.kind = v[0];
                      return {};
                    }),
          Count(
              "--attackers", "N", "attacking threads or sockets (1 to 20000)",
              [](auto& l) -> auto& { return l.flood.attackers; }, kFlood),

          Option<L>("--load-cpus", {"LIST"}, "this tool's cores, e.g. 0-3,8", kAny,
                    [](L& l, Values v) -> std::string {
                      cpu_set_t set;
                      if (!ParseCpus(v[0], set))
                        return "--load-cpus takes a list of cores such as 0-3,8, not " + Quoted(v[0]);
                      l.loadCpus = v[0];
                      return {};
                    }),
          Option<L>("--server-cpus", {"LIST"}, "the spawned server's cores, so neither measures the other", kAny,
                    [](L& l, Values v) -> std::string {
                      cpu_set_t set;
                      if (!ParseCpus(v[0], set))
                        return "--server-cpus takes a list of cores such as 0-3,8, not " + Quoted(v[0]);
                      l.serverCpus = v[0];
                      return {};
                    }),
          SwitchAt<L>(
              "--help", "print this text", [](auto& l) -> auto& { return l.help; }, kAny),
      });
  return table;
}

// The bounds of a run: a load run never holds more than this or runs longer than this.
std::string CheckRun(L& l) {
  LoadOptions& o = l.load;
  if (l.floodMode) {
    if (l.flood.attackers < 1 || l.flood.attackers > 20000) return "--attackers takes 1 to 20000";
    if (o.seconds < 1) return "a flood's --seconds are at least 1";
    l.flood.seconds = o.seconds;
    o.rooms = 1;
  }
  if (l.soakMode) {
    l.soak.clients = o.clients;
    l.soak.threads = o.threads;
    // Bounded by design, and only against this machine.
    if (l.soak.clients < 4 || l.soak.clients % 4 != 0 || l.soak.clients > 15000)
      return "a soak's --clients are a multiple of 4 from 4 to 15000";
    if (l.soak.minutes < 1) return "--minutes takes at least 1";
    if (l.soak.sampleSeconds < 1 || l.soak.sampleSeconds > 600) return "--sample-seconds takes 1 to 600";
    if (l.soak.threads < 0 || l.soak.threads > 64) return "--threads takes 0 (one a core) to 64";
    o.rooms = 1;
    o.seconds = 1;
  }
  if (o.rooms < 1 || o.clients < 4 * o.rooms || o.clients > 15000)
    return "--clients must be at least 4 x --rooms (" + std::to_string(4 * o.rooms) + ") and at most 15000";
  if (o.seconds < 1) return "--seconds takes at least 1";
  if (o.eventsPerSecond < 1 || o.eventsPerSecond > 1000000) return "--events-per-sec takes 1 to 1000000";
  if (o.threads < 0 || o.threads > 64) return "--threads takes 0 (one a core) to 64";
  if (!l.serverCpus.empty() && l.spawn.empty()) return "--server-cpus places a spawned server: add --spawn-server";
  if (l.spawn.empty()) {
    auto colon = l.server.rfind(':');
    int port = 0;
    if (colon == std::string::npos || !options::ToInt(l.server.substr(colon + 1), port))
      return "give --spawn-server PATH or --server HOST:PORT";
  }
  return {};
}

}  // namespace

bool ParseCpus(const std::string& text, cpu_set_t& set) {
  CPU_ZERO(&set);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    std::size_t dash = item.find('-');
    int first = 0, last = 0;
    if (!options::ToInt(item.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string::npos && !options::ToInt(item.substr(dash + 1), last)) return false;
    if (first < 0 || last < first || last >= CPU_SETSIZE) return false;
    for (int c = first; c <= last; ++c) CPU_SET(c, &set);
    at = end + 1;
  }
  return CPU_COUNT(&set) > 0;
}

std::string LoadUsageText() {
  return Table().Help(
      "usage: ludo-load --spawn-server PATH | --server HOST:PORT [options]   (every client signs in as a guest)\n"
      "       ludo-load --soak --spawn-server PATH | --server HOST:PORT [options]\n"
      "       ludo-load --flood KIND --spawn-server PATH | --server HOST:PORT [options]\n");
}

std::string ReadLoadCommandLine(const std::vector<std::string>& args, LoadCommandLine& line) {
  if (std::string error = Table().Parse(args, line); !error.empty()) return error;
  if (line.help) return {};
  return CheckRun(line);
}

}  // namespace ludo::load
