#pragma once
// The menu's screens beyond its main buttons, each built (hidden) under the menu's root by
// BuildMenuScene, with the buttons that open them.

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace shell {

class InitMenuScript;

/// The settings window (five switches) and its button beside "Sign out".
void BuildSettings(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// The profile window (name and avatar), opened by a tap on the player's avatar in the top bar.
void BuildEditProfile(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

/// The friends screen (list, filter, remove confirmation) and its "Friends" button.
void BuildFriends(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// The dialog that shows an invitation to a friend's private room, with accept and decline.
void BuildInvitationDialog(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

/// The shop window: tabs, their entries, the store's confirmation step and the close button.
/// Makes the run's store controller on first use.
void BuildShop(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// Opens the shop on its opening tab.
void ShowShop(engine::Engine& e);

/// The coin redemption screen (the form, its error panel, the waiting, pending and sent views),
/// handed to the menu as its redemption canvas.
void BuildRedeem(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);

/// The fortune wheel screen ("FortuneWheel"): the wheel of sectors with their rewards, the
/// pointer, the spin buttons, the countdown to the next free spin, the coins and a close button
/// (docs/WHEEL.md).
void BuildFortuneWheel(engine::Engine& e, engine::GameObject* root, InitMenuScript* menu);
/// Shows the fortune wheel screen built under `root` (the menu's button).
void OpenFortuneWheel(engine::GameObject* root);

}  // namespace shell
