#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// Builds the coin redemption screen (the form, its error panel, the waiting, pending and sent
/// views) under `root`, hidden, and hands it to the menu as its redemption canvas.
void BuildRedeem(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

}  // namespace shell
