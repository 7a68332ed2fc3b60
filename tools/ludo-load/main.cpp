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
#include "tools/ludo-load/LoadCommandLine.h"
#include "tools/ludo-load/LoadRun.h"
#include "tools/ludo-load/SoakRun.h"

extern char** environ;

int main(int argc, char** argv) {
  ludo::load::LoadCommandLine commandLine;
  if (std::string error = ludo::load::ReadLoadCommandLine({argv + 1, argv + argc}, commandLine); !error.empty()) {
    std::cerr << "ludo-load: " << error << "\n\n" << ludo::load::LoadUsageText();
    return 2;
  }
  if (commandLine.help) {
    std::cout << ludo::load::LoadUsageText();
    return 0;
  }
  ludo::load::LoadOptions& options = commandLine.load;
  ludo::load::SoakOptions& soak = commandLine.soak;
  ludo::load::FloodOptions& flood = commandLine.flood;
  const bool soakMode = commandLine.soakMode, floodMode = commandLine.floodMode;
  std::string &spawn = commandLine.spawn, &server = commandLine.server;
  if (!commandLine.secretFile.empty())
    std::cerr << "ludo-load: --secret-file is not needed any more (every client signs in as a guest); ignored\n";
  std::string secretFile;
  const std::string &serverIoThreads = commandLine.serverIoThreads, &loadCpus = commandLine.loadCpus,
                    &serverCpus = commandLine.serverCpus;
  cpu_set_t loadSet, serverSet;
  if (!loadCpus.empty()) ludo::load::ParseCpus(loadCpus, loadSet);
  if (!serverCpus.empty()) ludo::load::ParseCpus(serverCpus, serverSet);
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
