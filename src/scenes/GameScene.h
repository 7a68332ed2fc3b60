#pragma once
#include <cstdint>

namespace engine {
class Engine;
}

namespace scenes {

/// How the next board scene starts for the local player.
struct GameSceneOptions {
  /// The local seat plays by itself (auto-play switched on from the start).
  bool localAutoPlay = false;
  /// Seed of the dice drawn on this device (0: drawn from the engine's generator). The simulator
  /// sets it, so the rules alone can replay the same match.
  uint64_t diceSeed = 0;
};

/// The options the next "GameScene" of the device whose work runs now is built with.
GameSceneOptions& NextGameSceneOptions();

/// Registers the board scene "GameScene": the board and its squares, the four slots' pawns, dice,
/// clocks, avatar panels, home locks and chat bubbles, the prize labels, the auto-play switch, the
/// results window and the player information window, with the turn and table controllers.
void RegisterGameScene(engine::Engine& engine);

}  // namespace scenes
