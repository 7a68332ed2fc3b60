// ludo-load --spawn-server PATH | --server HOST:PORT
//           [--clients N] [--rooms R] [--events-per-sec E] [--seconds S] [--refereed]
// ludo-load --soak --spawn-server PATH | --server HOST:PORT  [--clients N] [--minutes M]
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "server/core/Crypto.h"
#include "tools/ludo-load/FloodRun.h"
#include "tools/ludo-load/LoadRun.h"
#include "tools/ludo-load/SoakRun.h"

extern char** environ;

namespace {

int Usage() {
  std::cerr << "usage: ludo-load --spawn-server PATH | --server HOST:PORT   (every client signs in as a guest)\n"
               "                 [--clients N] [--rooms R] [--events-per-sec E] [--seconds S] [--threads T]\n"
               "                 [--progress-seconds P] [--busy-poll (client loops never sleep)]\n"
               "                 [--server-io-threads N]   (with --spawn-server)\n"
               "                 [--refereed (matches played turn by turn; else rooms that relay)]\n"
               "                 [--servers HOST:PORT,HOST:PORT,... (a cluster's nodes)]\n"
               "                 [--random-tables (join-random across the nodes; seat times measured)]\n"
               "       ludo-load --soak --spawn-server PATH | --server HOST:PORT (loopback; its limits exempting it)\n"
               "                 [--clients N] [--minutes M] [--sample-seconds S] [--events-per-room-per-sec E]\n"
               "                 [--threads T] [--server-pid PID]\n"
               "       ludo-load --flood signin|connections|private|sockets|hashing --spawn-server PATH | --server "
               "HOST:PORT\n"
               "                 [--attackers N] [--seconds S]   (the attack comes from 127.0.0.2)\n"
               "       any mode: [--load-cpus LIST] [--server-cpus LIST]   (cores, e.g. 0-3,8: this tool's own and,\n"
               "                 with --spawn-server, the server's, so neither measures the other)\n";
  return 2;
}

/// A core list such as "0-3,8" as a set; false when it is not one.
bool ParseCpus(const std::string& text, cpu_set_t& set) {
  CPU_ZERO(&set);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    std::size_t dash = item.find('-');
    try {
      int first = std::stoi(item.substr(0, dash));
      int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
      if (first < 0 || last < first || last >= CPU_SETSIZE) return false;
      for (int c = first; c <= last; ++c) CPU_SET(c, &set);
    } catch (const std::exception&) {
      return false;
    }
    at = end + 1;
  }
  return CPU_COUNT(&set) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  ludo::load::LoadOptions options;
  ludo::load::SoakOptions soak;
  ludo::load::FloodOptions flood;
  bool soakMode = false;
  bool floodMode = false;
  std::string spawn, secretFile, server, serverIoThreads = "1", loadCpus, serverCpus;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--spawn-server")
      spawn = next();
    else if (a == "--server")
      server = next();
    else if (a == "--secret-file") {
      next();
      std::cerr << "ludo-load: --secret-file is not needed any more (every client signs in as a guest); ignored\n";
    } else if (a == "--clients")
      options.clients = std::stoi(next());
    else if (a == "--rooms")
      options.rooms = std::stoi(next());
    else if (a == "--events-per-sec")
      options.eventsPerSecond = std::stoi(next());
    else if (a == "--seconds")
      options.seconds = std::stol(next());
    else if (a == "--progress-seconds")
      options.progressSeconds = std::stoi(next());
    else if (a == "--busy-poll")
      options.busyPoll = true;
    else if (a == "--threads")
      options.threads = std::stoi(next());
    else if (a == "--servers") {
      // The nodes of a cluster: HOST:PORT,HOST:PORT,...
      std::string list = next();
      for (std::size_t start = 0; start <= list.size();) {
        auto end = list.find(',', start);
        std::string one = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto colon = one.rfind(':');
        if (colon == std::string::npos) return Usage();
        options.nodes.emplace_back(one.substr(0, colon), std::stoi(one.substr(colon + 1)));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      if (options.nodes.empty()) return Usage();
      server = list.substr(0, list.find(','));
    } else if (a == "--random-tables")
      options.randomTables = true;
    else if (a == "--refereed")
      options.refereed = true;
    else if (a == "--server-io-threads")
      serverIoThreads = next();
    else if (a == "--soak")
      soakMode = true;
    else if (a == "--flood") {
      floodMode = true;
      flood.kind = next();
    } else if (a == "--attackers")
      flood.attackers = std::stoi(next());
    else if (a == "--minutes")
      soak.minutes = std::stoi(next());
    else if (a == "--sample-seconds")
      soak.sampleSeconds = std::stoi(next());
    else if (a == "--events-per-room-per-sec")
      soak.eventsPerRoomPerSecond = std::stod(next());
    else if (a == "--server-pid")
      soak.serverPid = std::stoi(next());
    else if (a == "--load-cpus")
      loadCpus = next();
    else if (a == "--server-cpus")
      serverCpus = next();
    else
      return Usage();
  }
  if (floodMode) {
    if ((flood.kind != "signin" && flood.kind != "connections" && flood.kind != "private" && flood.kind != "sockets" &&
         flood.kind != "hashing") ||
        flood.attackers < 1 || flood.attackers > 20000 || options.seconds < 1 || options.seconds > 120)
      return Usage();
    flood.seconds = options.seconds;
    options.rooms = 1;
  }
  if (soakMode) {
    soak.clients = options.clients;
    soak.threads = options.threads;
    // Bounded by design, and only against this machine.
    if (soak.clients < 4 || soak.clients % 4 != 0 || soak.clients > 15000 || soak.minutes < 1 ||
        soak.sampleSeconds < 1 || soak.sampleSeconds > 600 || soak.eventsPerRoomPerSecond <= 0 ||
        soak.eventsPerRoomPerSecond > 100 || soak.threads < 0 || soak.threads > 64)
      return Usage();
    options.rooms = 1;
    options.seconds = 1;
  }
  // A run holds at most this many clients; how long it runs is the user's choice.
  if (options.clients < 4 * options.rooms || options.clients > 15000 || options.seconds < 1 ||
      options.eventsPerSecond < 1 || options.eventsPerSecond > 1000000 || options.threads < 0 || options.threads > 64 ||
      options.progressSeconds < 0)
    return Usage();
  cpu_set_t loadSet, serverSet;
  if ((!loadCpus.empty() && !ParseCpus(loadCpus, loadSet)) ||
      (!serverCpus.empty() && !ParseCpus(serverCpus, serverSet)) || (!serverCpus.empty() && spawn.empty()))
    return Usage();
  // The server is spawned on its cores (it inherits this process's set), then this tool moves to its own.
  if (loadCpus.empty() && sched_getaffinity(0, sizeof loadSet, &loadSet) != 0) return 1;
  if (!serverCpus.empty() && sched_setaffinity(0, sizeof serverSet, &serverSet) != 0) {
    std::cerr << "ludo-load: cannot use the cores " << serverCpus << "\n";
    return 1;
  }
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
  ludo::server::InitCrypto();

  pid_t child = -1;
  std::filesystem::path dir;
  if (!spawn.empty()) {
    dir = std::filesystem::temp_directory_path() / ("ludo-load-" + ludo::server::RandomHex(6));
    std::filesystem::create_directories(dir);
    // The server's token secret: readable by this user alone before it is written.
    secretFile = (dir / "secret").string();
    std::ofstream(secretFile).close();
    std::filesystem::permissions(secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(secretFile) << ludo::server::RandomHex(32);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string db = "sqlite:" + (dir / "ludo.db").string(), data = dir.string();
    std::vector<std::string> args = {spawn, "--port", "0", "--db", db, "--data-dir", data, "--secret-file", secretFile,
                                     "--quiet", "--idle-timeout-ms", "60000", "--io-threads", serverIoThreads,
                                     // At the end of a run the matches still running are refunded at once.
                                     "--drain-seconds", "0",
                                     // The load comes from this machine: its address is exempt
                                     // from the per-address limits (the caps in all stay).
                                     "--address-limit-exempt", "127.0.0.1"};
    // A flood measures the limits themselves: nobody is exempt.
    if (floodMode) args.resize(args.size() - 2);
    std::vector<char*> av;
    for (auto& s : args) av.push_back(s.data());
    av.push_back(nullptr);
    if (posix_spawn(&child, spawn.c_str(), &actions, nullptr, av.data(), environ) != 0) {
      std::cerr << "ludo-load: cannot start " << spawn << "\n";
      return 1;
    }
    close(fds[1]);
    if (sched_setaffinity(0, sizeof loadSet, &loadSet) != 0) {
      std::cerr << "ludo-load: cannot use the cores " << loadCpus << "\n";
      return 1;
    }
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    auto colon = line.rfind(':');
    if (colon == std::string::npos) {
      std::cerr << "ludo-load: the server did not start\n";
      return 1;
    }
    options.port = std::stoi(line.substr(colon + 1));
    options.serverPid = child;
  } else {
    auto colon = server.rfind(':');
    if (colon == std::string::npos) return Usage();
    options.host = server.substr(0, colon);
    options.port = std::stoi(server.substr(colon + 1));
  }
  if (spawn.empty() && !loadCpus.empty() && sched_setaffinity(0, sizeof loadSet, &loadSet) != 0) {
    std::cerr << "ludo-load: cannot use the cores " << loadCpus << "\n";
    return 1;
  }
  int rc = 0;
  if (floodMode) {
    flood.serverPid = options.serverPid;
    flood.host = options.host;
    flood.port = options.port;
    rc = ludo::load::RunFlood(flood);
  } else if (soakMode) {
    if (options.host.rfind("127.", 0) != 0 && options.host != "localhost" && options.host != "::1") {
      std::cerr << "ludo-load: a soak run goes to a server on this machine only (127.x.x.x)\n";
      return 2;
    }
    soak.host = options.host;
    soak.port = options.port;
    if (options.serverPid > 0) soak.serverPid = options.serverPid;
    rc = ludo::load::RunSoak(soak);
  } else {
    rc = ludo::load::RunLoad(options);
  }
  if (child > 0) {
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return rc;
}
