#pragma once
// A healthy player's latency before, during and after a flood: a sign-in flood (concurrent wrong
// passwords from 127.0.0.2), a connection flood (sockets from 127.0.0.2 opened as fast as possible
// and held silent), a private-message flood (one account at a victim it added as a friend), a
// sockets flood (one account authenticating as many realtime sockets as it can) or a hashing flood
// (wrong passwords for unknown e-mails from many addresses of 127.0.0.0/8). The healthy player
// (127.0.0.1) times a backend call, a realtime ping and an e-mail sign-in; the attacker's refusals
// are counted. With two cores or more, the healthy player has the first core of this process's set
// and the attack the others, and the JSON says how busy the attack's cores were: a run whose own
// cores are saturated measures itself, and says so.
#include <string>

namespace ludo::load {

struct FloodOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string kind = "signin";  ///< "signin", "connections", "private", "sockets" or "hashing"
  int attackers = 64;           ///< concurrent attacking threads (sign-in) or sockets (connections)
  int seconds = 10;             ///< length of the flood (at most 120)
  int samples = 100;            ///< healthy calls of each kind in each phase (one every 50 ms)
  int serverPid = 0;            ///< when known, the server's CPU during the flood is read from /proc
};

/// Prints one JSON line; returns 0 when the healthy player was answered in every phase.
int RunFlood(const FloodOptions& options);

}  // namespace ludo::load
