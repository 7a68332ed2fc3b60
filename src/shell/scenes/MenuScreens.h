#pragma once
// The menu's screens beyond its main buttons, each built (hidden) under the menu's root by
// BuildMenuScene, with the buttons that open them.

#include <string>

#include "engine/Engine.h"
#include "services/UserData.h"

namespace engine {
class Text;
}  // namespace engine
namespace economy {
class VideoRewardController;
}

namespace shell {

class InitMenuScript;

/// A "Watch a video" strip: the offer ("1 Video = 2 Coins"), the button with its "+2" badge, and
/// the line that says what happened. Placed where players short of coins look.
struct VideoRewardRow {
  engine::Text* offer = nullptr;
  engine::Text* reward = nullptr;
  engine::Text* notice = nullptr;
  economy::VideoRewardController* controller = nullptr;
};
VideoRewardRow BuildVideoRewardRow(engine::Engine& e, const std::string& name, engine::Vec2 at,
                                   engine::GameObject* parent);
/// Takes the server's answer to a coin operation into the signed-in player's profile cache.
void TakeServerValues(const services::UserData& values);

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
