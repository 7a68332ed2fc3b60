#pragma once
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "engine/Clock.h"

namespace engine {
class Engine;
}
namespace render {
class Renderer;
}

namespace app {

/// The game in a browser tab: fits out the engine with the window client and the browser's
/// platform, starts the offline scenes the desktop's tools start (SceneSetup), and runs one frame
/// whenever the browser offers one. The browser owns the loop, so nothing here blocks.
class WebGame {
 public:
  explicit WebGame(AppOptions options);
  ~WebGame();
  /// False, with `error` set, when the game cannot start.
  bool Start(std::string& error);
  /// One animation frame; false once the game has ended.
  bool Frame();

 private:
  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<render::Renderer> renderer;
  engine::RealClock realClock;
};

}  // namespace app
