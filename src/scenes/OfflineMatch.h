#pragma once
#include <memory>
#include <string>

#include "state/MyGameMode.h"

namespace engine {
class Engine;
}
namespace services {
class InMemoryProfileBackend;
class InMemoryRealtimeClient;
class InterstitialAds;
}  // namespace services

namespace scenes {

/// A match against bots on this device alone, for no coins: the practice table of the table choice
/// (when the server is not at hand), `ludo --demo` and `ludo-sim`. A match for coins is the
/// server's table of bots instead (accounts::RoomMatchmaker::PlayAgainstBots).
struct OfflineMatchOptions {
  /// 2 or 4 seats: the local player and 1 or 3 bots.
  int seats = 4;
  state::MyGameMode mode = state::MyGameMode::Classic;
  /// The stake every seat pays in on the board (the simulator counts with it); the practice table
  /// passes 0, as no coin is at play without the server.
  int fee = 100;
  /// The local seat plays by itself.
  bool localAutoPlay = false;
  /// The local player's name when nobody is signed in.
  std::string localName = "You";
};

/// Sets the game state up for an offline match and loads the board scene.
class OfflineMatch {
 public:
  /// The local player's id when nobody is signed in (sorts before every bot id).
  static constexpr const char* kLocalId = "LOCAL";

  /// Fills the game state (mode, type, seats, stake, bots in the empty opponent slots, offline
  /// flag) and puts offline stand-ins in place of the services that are not registered: a realtime
  /// client outside any room, an in-memory profile backend holding a guest record, a null ad.
  static void Prepare(engine::Engine& engine, const OfflineMatchOptions& options);
  /// Prepare, then load "GameScene" (registered with RegisterGameScene); it starts at the end of
  /// the frame.
  static void Start(engine::Engine& engine, const OfflineMatchOptions& options);

  /// The stand-ins Prepare installs (null until it has needed them).
  static services::InMemoryProfileBackend* OfflineBackend();
  static services::InMemoryRealtimeClient* OfflineRealtime();
};

}  // namespace scenes
