#pragma once
// A soak run: many clients that behave as the game's own does (sign in through the backend, take
// the realtime token, keep alive at the game's own cadence, decode every message
// they get), held for minutes in four-player rooms that relay events at the game's pace. Every
// sample interval it prints the server's memory, the relay latency of that interval and the
// connections lost; loopback only, for as long as asked.
#include <string>

namespace ludo::load {

struct SoakOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  int clients = 1000;                 ///< a multiple of 4; each group of 4 shares a room
  int minutes = 10;                   ///< length of the held phase
  int sampleSeconds = 10;             ///< one sample line this often
  double eventsPerRoomPerSecond = 1;  ///< the game's pace: a roll or a move now and then
  int serverPid = 0;                  ///< its memory is read from /proc when known
  int threads = 0;                    ///< client threads; 0: one a core this tool may use
};

/// Runs, prints one JSON line per sample and a summary; 0 when nothing was dropped.
int RunSoak(const SoakOptions& options);

}  // namespace ludo::load
