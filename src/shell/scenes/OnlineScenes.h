#pragma once
#include "signin/OnlineServices.h"

namespace engine {
class Engine;
}

namespace shell {

/// Builds the sign-in scene: the persistent session managers (made once), the sign-in choices,
/// the e-mail, registration and password-reset dialogs, the loading screen and the
/// connection-lost dialog.
void BuildLoginSplash(engine::Engine& engine, const accounts::OnlineServices& services);
/// Builds the main menu: the player's bar, the table choice, the game configuration screen,
/// the offline tables, the match-up screen and the not-enough-coins dialog.
void BuildMenuScene(engine::Engine& engine);
/// Registers "LoginSplash" and "MenuScene" with the engine.
void RegisterOnlineScenes(engine::Engine& engine, const accounts::OnlineServices& services);

}  // namespace shell
