#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// The settings window (five switches) and the profile window (name and avatar) of the menu,
/// with the buttons that open them: the settings button beside "Sign out", the profile window on
/// a tap of the player's avatar in the top bar.
void BuildSettings(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
void BuildEditProfile(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

}  // namespace shell
