#pragma once
// A healthy player's latency before, during and after a flood from another address of this
// machine (127.0.0.2): a sign-in flood (concurrent wrong passwords) or a connection flood
// (sockets opened as fast as possible and held silent). The healthy player (127.0.0.1) times a
// backend call and a realtime ping; the attacker's refusals are counted.
#include <string>

namespace ludo::load {

struct FloodOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string kind = "signin";  ///< "signin" or "connections"
  int attackers = 64;           ///< concurrent attacking threads (sign-in) or sockets (connections)
  int seconds = 10;             ///< length of the flood (at most 120)
  int samples = 100;            ///< healthy calls of each kind in each phase (one every 50 ms)
};

/// Prints one JSON line; returns 0 when the healthy player was answered in every phase.
int RunFlood(const FloodOptions& options);

}  // namespace ludo::load
