#pragma once
#include <cstdint>

#include "scenes/OfflineMatch.h"

namespace engine {
class Engine;
}
namespace table {
class GameGUIController;
}

namespace scenes {

/// Plays offline matches one after another on one engine and the event-driven clock, rebuilding the
/// board scene for each through the scene manager: what ludo-sim and the match benchmark run.
class MatchRunner {
 public:
  struct Settings {
    uint64_t games = 1;
    uint64_t seed = 1;
    OfflineMatchOptions match{4, state::MyGameMode::Classic, 100, true, "Sim"};
    /// Frames after which a match that has not reached its results counts as unfinished.
    uint64_t frameCap = 200000;
  };
  struct Totals {
    uint64_t games = 0;
    uint64_t finished = 0;
    uint64_t rolls = 0;
    uint64_t moves = 0;
    uint64_t captures = 0;
  };

  /// Plays `settings.games` matches from `settings.seed`; the same settings give the same totals.
  static Totals Run(const Settings& settings);
  /// Plays one match on `engine` (GameScene registered); true when it reached the results window.
  /// A non-zero `diceSeed` seeds the match's dice (see core::BotMatch::GameSeed).
  static bool PlayOne(engine::Engine& engine, const Settings& settings, Totals& totals, uint64_t diceSeed = 0);
  /// The same matches on the rules core alone (core::BotMatch), with the same dice: the counts
  /// equal Run's for the same settings.
  static Totals RunCore(const Settings& settings);
  /// The running match's table, or null.
  static table::GameGUIController* Table(engine::Engine& engine);
};

}  // namespace scenes
