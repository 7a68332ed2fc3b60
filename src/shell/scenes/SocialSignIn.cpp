#include "shell/scenes/SocialSignIn.h"

#include "accounts/StaticStrings.h"
#include "shell/SocialIdentityDialog.h"
#include "shell/scenes/ScreenKit.h"
#include "signin/FacebookManager.h"
#include "signin/SignInScreen.h"

namespace shell {

using namespace ui;

void MakeSocialIdentityDialog(engine::Engine& e, services::SocialSdk* sdk) {
  if (!sdk || SocialIdentityDialog::Current()) return;
  GameObject* root = e.CreateObject("SocialIdentity");
  root->DontDestroyOnLoad();
  GameObject* panel = nullptr;
  GameObject* dialog = Dialog(e, "SocialIdentityDialog", {620, 860}, root, &panel);
  DialogTitle(e, "SocialIdentityTitle", "Sign in with your social account", panel, 32);
  Label(e, "SocialIdentityHint", "Choose the account to continue as", {0, -315}, {580, 40}, 24, panel, kMuted);
  // A scrolling list: identities.json may hold more test identities than fit.
  GameObject* list = e.CreateObject("SocialIdentityList", panel);
  list->transform.position = {0, 10};
  list->transform.size = {560, 560};
  auto* layout = list->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Vertical);
  layout->spacing = 12;
  layout->scrollable = true;
  auto* controller = root->AddComponent<SocialIdentityDialog>(sdk);
  controller->canvas = dialog;
  controller->list = list;
  controller->makeIdentityButton = [&e](GameObject* container, const services::SocialIdentityChoice& identity,
                                        std::function<void()> onTap) {
    MakeButton(e, "SocialIdentity:" + identity.id, identity.name, {0, 0}, {520, 92}, container, kSecondary,
               std::move(onTap));
  };
  BackPresses(dialog, {MakeButton(e, "SocialIdentityCancel", "Cancel", {0, 360}, {240, 76}, panel, kNeutral,
                                  [controller] { controller->Cancel(); })});
  dialog->SetActive(false);
}

void SocialSignInButton(engine::Engine& e, GameObject* choices, accounts::SignInScreen* s, float y) {
  // The manager is looked up at tap time, so it need not exist while the scene is built; with
  // none, a tap does nothing.
  s->facebookLoginButton = MakeButton(e, "FbLoginButton", "Sign in with social account", {0, y}, {520, 100}, choices,
                                      {59, 89, 152, 255}, [] {
                                        if (auto* fb = accounts::FacebookManager::Current()) fb->FBLoginWithoutLink();
                                      });
  s->facebookCoinsLabel =
      Label(e, "FacebookCoins", "Start with " + std::to_string(state::StaticStrings::initCoinsCountFacebook) + " coins",
            {0, y + 70}, {520, 40}, 24, choices, kMuted);
}

}  // namespace shell
