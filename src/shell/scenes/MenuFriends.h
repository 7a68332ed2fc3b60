#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// The friends screen of the menu (list, filter, remove confirmation) and its "Friends" button.
void BuildFriends(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// The dialog that shows an invitation to a friend's private room, with accept and decline.
void BuildInvitationDialog(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

}  // namespace shell
