#pragma once
// One load run: hold many authenticated realtime connections, then relay events in busy
// four-player rooms and measure delivery latency.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ludo::load {

struct LoadOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string secret;         ///< the server's token secret, to sign realtime tokens for made-up players
  int clients = 1000;         ///< connections to hold (at least 4 * rooms)
  int rooms = 100;            ///< four-player rooms that relay events
  int eventsPerSecond = 800;  ///< total events raised per second over all rooms
  int seconds = 5;            ///< length of the relay phase
  int serverPid = 0;          ///< when known, the server's memory and CPU are read from /proc
  int threads = 4;            ///< client threads, each with its own event loop and share of the rooms
  /// Rooms are private match rooms, closed once full, so the server referees them; the events
  /// raised are chat (175), which the referee checks and relays (a turn event would be refused).
  bool refereed = false;
  /// The nodes of a cluster ("HOST", port): connections are spread over them in turn. Empty:
  /// host and port only.
  std::vector<std::pair<std::string, int>> nodes;
  /// Tables are found by join-random (following the server to another node when it says so) and
  /// the time from asking to sitting at a table is measured; `rooms` is then not used.
  bool randomTables = false;
};

/// Runs and prints one JSON line; returns the exit code.
int RunLoad(const LoadOptions& options);

}  // namespace ludo::load
