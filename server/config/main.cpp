// ludo-server: every online service of the game in one process.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "server/LudoServer.h"
#include "server/admin/AdminCommands.h"
#include "server/cluster/DrainCommand.h"
#include "server/cluster/RedisClusterMember.h"
#include "server/config/ServerSettings.h"
#include "server/store/postgres/PostgresStore.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // This program opens PostgreSQL stores and joins clusters; the game's built-in server does neither.
  ludo::server::RegisterPostgresStore();
  if (args.size() >= 2 && args[0] == "admin" && args[1] == "drain")
    return ludo::server::RunDrainCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "admin") return ludo::server::RunAdminCommand({args.begin() + 1, args.end()});

  ludo::server::ServerSettings settings;
  if (std::string error = ludo::server::ReadServerSettings(args, settings); !error.empty()) {
    std::cerr << "ludo-server: " << error << " (see ludo-server --help)\n";
    return 2;
  }
  if (settings.help) {
    std::cout << ludo::server::ServerUsageText();
    return 0;
  }
  if (settings.printConfig) {
    std::cout << ludo::server::PrintedSettings(settings);
    return 0;
  }
  ludo::server::ServerOptions options = settings;
  options.joinCluster = ludo::server::RedisClusterMember::Join;

  // Handle SIGTERM and SIGINT synchronously on this thread; the server threads never see them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection is a descriptor: take all the system allows this process.
  rlimit fds{};
  if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur < fds.rlim_max) {
    fds.rlim_cur = fds.rlim_max;
    setrlimit(RLIMIT_NOFILE, &fds);
  }

  // A drain an operator asks for through the cluster goes the way of SIGTERM's below.
  options.onDrainAsked = [] { kill(getpid(), SIGTERM); };
  ludo::server::LudoServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "ludo-server: " << error << "\n";
    return 1;
  }
  std::printf("listening on %s:%d\n", options.bind.c_str(), server.port());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  if (sig == SIGTERM) {
    // A stop asked for by the system (a deploy, a restart): the matches end first.
    std::cerr << "ludo-server: draining (up to " << options.drainSeconds << " s)\n";
    server.Drain(std::chrono::seconds(options.drainSeconds));
  }
  std::cerr << "ludo-server: shutting down\n";
  server.Stop();
  return 0;
}
