#pragma once
#include <memory>
#include <string>

#include "app/AppOptions.h"

namespace engine {
class Engine;
}
namespace render {
class Renderer;
}

namespace app {

/// The one place that fits out the engine of any run (the game, headless or in a window, the
/// demo, the preview, the gallery): the window or the null renderer, sound, the platform,
/// preferences and the secure store. So no run lacks one of them.
class ClientAssembly {
 public:
  /// Where preferences and the secure store live: --home, else the user's data folder (shared
  /// with the built-in server).
  static std::string HomeDir(const AppOptions& options);
  /// Opens the window (unless headless) and installs the renderer, audio, platform, preferences
  /// and secure store. False, with `error` set for the user, when no window can open.
  static bool Assemble(engine::Engine& engine, const AppOptions& options, std::unique_ptr<render::Renderer>& renderer,
                       std::string& error);
};

}  // namespace app
