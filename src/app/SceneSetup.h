#pragma once
#include <string>

#include "app/AppOptions.h"

namespace engine {
class Engine;
}

namespace app {

/// The one place that knows the app's scenes: it registers every scene builder with the engine
/// and starts the first one the options ask for. A new screen is a scene builder registered in
/// RegisterAll (and, when it needs one, an option in AppOptions that Start turns into its scene).
class SceneSetup {
 public:
  static void RegisterAll(engine::Engine& engine, const AppOptions& options);
  /// Requests the first scene (it is built at the end of the next frame); false with `error` set
  /// when the options name a scene that does not exist.
  static bool Start(engine::Engine& engine, const AppOptions& options, std::string& error);
};

}  // namespace app
