#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// Builds the fortune wheel screen ("FortuneWheel", hidden) under the menu's root: the wheel of
/// sectors with their rewards, the pointer, the spin buttons, the countdown to the next free spin,
/// the coins and a close button (docs/WHEEL.md).
void BuildFortuneWheel(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

/// Shows the fortune wheel screen built under `root` (the menu's button).
void OpenFortuneWheel(engine::GameObject* root);

}  // namespace shell
