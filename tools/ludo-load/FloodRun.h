#pragma once
// Healthy players' latency before, during and after a flood: a sign-in flood (concurrent wrong
// passwords from 127.0.0.2), a connection flood (sockets from 127.0.0.2 opened as fast as possible
// and held silent), a private-message flood (one account at a victim, friends both ways), a
// sockets flood (one account authenticating as many realtime sockets as it can) or a hashing flood
// (wrong passwords for unknown e-mails from many addresses of 127.0.0.0/8). The healthy players
// (each from an address of its own) time a backend call, a realtime ping and an e-mail sign-in;
// the attacker's refusals are counted. With two cores or more, the healthy players have the first
// core of this process's set and the attack the others, and the JSON says how busy the tool's
// cores were: a run whose own cores are saturated measures itself, and says so.
#include <string>

namespace ludo::load {

struct FloodOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string kind = "signin";  ///< "signin", "connections", "private", "sockets" or "hashing"
  int attackers = 64;           ///< concurrent attacking threads (sign-in) or sockets (connections)
  int seconds = 10;             ///< length of the flood (at most 120)
  /// Healthy players, each from an address of its own (127.0.9.N) at a player's pace (a backend call
  /// and a ping every 50 ms, an e-mail sign-in every 2 s): 16 make 320 backend calls a second, so
  /// a phase of 10 s has 3 200 and its p99 is not the second-slowest of a few hundred. They are
  /// timed for `seconds` before the flood, during it, and 5 s after.
  int healthyPlayers = 16;
  int serverPid = 0;  ///< when known, the server's CPU during the flood is read from /proc
};

/// Prints one JSON line; returns 0 when the healthy player was answered in every phase.
int RunFlood(const FloodOptions& options);

}  // namespace ludo::load
