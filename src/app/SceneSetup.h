#pragma once
#include <string>

#include "app/AppOptions.h"

namespace engine {
class Engine;
}

namespace app {

/// The one place that knows the app's scenes: it registers every scene builder with the engine
/// and picks the first scene from the options. A new screen is a scene builder registered here
/// (and, when it needs one, an option in AppOptions that selects it).
class SceneSetup {
 public:
  static void RegisterAll(engine::Engine& engine, const AppOptions& options);
  /// The scene to load at start-up; empty when the options name none.
  static std::string FirstScene(const AppOptions& options);
};

}  // namespace app
