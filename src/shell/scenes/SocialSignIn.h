#pragma once
#include "engine/Engine.h"

namespace services {
class SocialSdk;
}

namespace accounts {
class SignInScreen;
}

namespace shell {

/// Makes the stand-in social login's identity dialog once (it survives scene loads).
void MakeSocialIdentityDialog(engine::Engine& engine, services::SocialSdk* sdk);
/// The sign-in choices' social button and its starting-coins label at `y` on `choices`.
void SocialSignInButton(engine::Engine& engine, engine::GameObject* choices, accounts::SignInScreen* screen, float y);

}  // namespace shell
