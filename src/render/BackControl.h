#pragma once

namespace engine {
class Engine;
class BackHandler;
}  // namespace engine

namespace render {

/// Delivers the back control to the loaded scenes.
class BackControl {
 public:
  /// The top-most active engine::BackHandler with listeners, or nullptr.
  static engine::BackHandler* TopHandler(const engine::Engine& engine);
  /// Calls the top-most handler; false when no screen takes the back control (nothing happens then:
  /// the back control never ends the game by itself).
  static bool Fire(const engine::Engine& engine);
};

}  // namespace render
