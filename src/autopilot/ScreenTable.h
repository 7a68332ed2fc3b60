#pragma once
// The screens the autopilot recognises (for their pictures): one row a screen, each a name and a
// test over what is on the screen now. A new screen is one more row.
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace state {
class GameManager;
}

namespace autopilot {

/// What a screen's test looks at: the engine's objects, the device's game state, the active scene
/// and what the autopilot has seen of the running match.
struct ScreenContext {
  engine::Engine& engine;
  const state::GameManager& game;
  const std::string& scene;
  bool matchStarted = false;  ///< the board's match has begun (every seat ready)
  double matchStartedAt = 0;  ///< game time it began
  /// The object of that name exists and is shown.
  bool Shown(const std::string& objectName) const;
  bool InMenuScene() const { return scene == "MenuScene"; }
  bool InGameScene() const { return scene == "GameScene"; }
};

/// One recognisable screen: the picture's name and whether the screen is up now.
struct Screen {
  const char* name;
  bool (*shown)(const ScreenContext& context);
};

/// Every screen, in the order they are looked at each frame.
const std::vector<Screen>& Screens();

/// The names of the screens that are up now (in the table's order).
std::vector<std::string> ScreensShown(const ScreenContext& context);

}  // namespace autopilot
