#include "accounts/StaticStrings.h"
#include "economy/AdsController.h"
#include "economy/GoogleMobileAdsManager.h"
#include "engine/PlayerPrefs.h"
#include "matchmaking/ConnectionLostController.h"
#include "services/StandInAdService.h"
#include "shell/scenes/AdOverlay.h"
#include "shell/scenes/OnlineScenes.h"
#include "shell/scenes/ScreenKit.h"
#include "shell/scenes/SocialSignIn.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "signin/SignInScreen.h"
#include "state/StaticGameVariablesController.h"

namespace shell {

using namespace ui;

namespace {

// Looked up anew on each call, so the result can be null and the buttons below test it before use.
accounts::FacebookManager* Fb() { return accounts::FacebookManager::Current(); }

// The ads live for the whole run; a window client draws them on its overlay, a headless one has none.
void MakeAdManagers(engine::Engine& e, const accounts::OnlineServices& online) {
  if (!economy::GoogleMobileAdsManager::Instance()) {
    // The service is shared between the ads manager and the overlay's onGone callback. Its reward
    // server stays null when the backend does not implement AdRewardServer, because dynamic_cast
    // then yields null.
    auto service = std::make_shared<services::StandInAdService>();
    // The stand-in ad network's server side is the game's server (the services outlive the ads).
    service->rewardServer = dynamic_cast<services::AdRewardServer*>(online.backend);
    if (AdOverlay* overlay = AdOverlay::Current()) {
      service->presenter = overlay;
      // The captured copy keeps the service alive for as long as the overlay holds this callback,
      // so clearing the presenter never touches a deleted object.
      overlay->onGone = [service] { service->presenter = nullptr; };
    }
    e.CreateObject(economy::GoogleMobileAdsManager::kObjectName)
        ->AddComponent<economy::GoogleMobileAdsManager>(service);
  }
  // Checked apart from the manager above, so either one is made again if it alone is missing.
  if (!economy::AdsController::Instance())
    e.CreateObject(economy::AdsController::kObjectName)->AddComponent<economy::AdsController>();
}

void MakeManagers(engine::Engine& e, const accounts::OnlineServices& services) {
  if (!e.Find(state::StaticGameVariablesController::kObjectName)) {
    auto* holder = e.CreateObject(state::StaticGameVariablesController::kObjectName);
    holder->AddComponent<state::StaticGameVariablesController>();
    holder->DontDestroyOnLoad();
  }
  if (!matchmaking::ConnectionLostController::Current()) {
    GameObject* root = e.CreateObject("ConnectionLost");
    root->DontDestroyOnLoad();
    GameObject* panel = nullptr;
    GameObject* dialog = Dialog(e, "ConnectionLostDialog", {600, 420}, root, &panel);
    DialogTitle(e, "ConnectionLostTitle", "No connection", panel);
    Label(e, "ConnectionLostText",
          "The game cannot reach its server. Check your network; the game keeps trying to sign you in.", {0, -30},
          {540, 140}, 26, panel, kMuted);
    auto* controller = root->AddComponent<matchmaking::ConnectionLostController>();
    controller->canvas = dialog;
    MakeButton(e, "ConnectionLostQuit", "Quit", {0, 130}, {260, 80}, panel, kNeutral,
               [controller] { controller->closeApp(); });
    dialog->SetActive(false);
  }
  MakeAdManagers(e, services);
  if (!accounts::PlayFabManager::Current()) {
    GameObject* o = e.CreateObject(accounts::PlayFabManager::kObjectName);
    o->AddComponent<accounts::PlayFabManager>(services);
  }
  if (!accounts::FacebookManager::Current()) {
    GameObject* o = e.CreateObject(accounts::FacebookManager::kObjectName);
    o->DontDestroyOnLoad();
    o->AddComponent<accounts::FacebookManager>();
  }
  MakeSocialIdentityDialog(e, services.social);
}

void Choices(engine::Engine& e, GameObject* root, accounts::SignInScreen* s) {
  GameObject* c = Panel(e, "LoginCanvas", {360, 830}, {640, 760}, root, kPanel, "window");
  s->loginCanvas = c;
  Label(e, "ChoicesTitle", "Sign in to play online", {0, -320}, {600, 60}, 34, c, kInk, true);
  SocialSignInButton(e, c, s, -210);
  s->guestLoginButton = MakeButton(e, "GuestButton", "Play as guest", {0, -50}, {520, 100}, c, kPrimary, [] {
    if (Fb()) Fb()->GuestLogin();
  });
  s->guestCoinsLabel =
      Label(e, "GuestCoins", "Start with " + std::to_string(state::StaticStrings::initCoinsCountGuest) + " coins",
            {0, 20}, {520, 40}, 24, c, kMuted);
  MakeButton(e, "EmailButton", "Sign in with e-mail", {0, 120}, {520, 100}, c, kSecondary, [] {
    if (Fb()) Fb()->IDLoginButtonPressed();
  });
  MakeButton(e, "RegisterOpenButton", "Create an account", {0, 240}, {520, 90}, c, kNeutral, [] {
    if (Fb()) Fb()->showRegisterDialog();
  });
  Label(e, "ChoicesHint", "A guest account lives on this device only.", {0, 330}, {600, 40}, 22, c, kMuted);
}

void EmailDialog(engine::Engine& e, GameObject* root, accounts::SignInScreen* s) {
  GameObject* panel = nullptr;
  s->idLoginDialog = Dialog(e, "EmailLoginDialog", {640, 720}, root, &panel);
  DialogTitle(e, "EmailLoginTitle", "Sign in with e-mail", panel, 34);
  s->loginEmail = Field(e, "LoginEmailField", "e-mail address", {0, -200}, panel, engine::InputContentType::Email, 254);
  s->loginPassword =
      Field(e, "LoginPasswordField", "password", {0, -110}, panel, engine::InputContentType::Password, 128);
  s->loginInvalidEmailorPassword = Label(e, "LoginError", "Wrong e-mail or password. Check both and try again.",
                                         {0, -40}, {600, 40}, 22, panel, kError);
  s->loginInvalidEmailorPassword->gameObject()->SetActive(false);
  MakeButton(e, "LoginSubmit", "Sign in", {0, 50}, {520, 96}, panel, kPrimary, [] {
    if (auto* m = accounts::PlayFabManager::Current()) m->LoginWithEmailAccount();
  });
  MakeButton(e, "LoginRegister", "New here? Create an account", {0, 160}, {520, 80}, panel, kNeutral, [] {
    if (Fb()) Fb()->showRegisterDialog();
  });
  MakeButton(e, "LoginForgot", "Forgot your password?", {0, 250}, {520, 70}, panel, kNeutral, [] {
    if (Fb()) Fb()->showForgetPasswordDialog();
  });
  BackPresses(s->idLoginDialog, {MakeButton(e, "LoginClose", "Back", {0, 320}, {200, 60}, panel, kNeutral, [] {
                if (Fb()) Fb()->CloseLoginDialog();
              })});
  s->idLoginDialog->SetActive(false);
}

void RegisterDialog(engine::Engine& e, GameObject* root, accounts::SignInScreen* s) {
  GameObject* panel = nullptr;
  s->idRegisterDialog = Dialog(e, "RegisterDialog", {640, 760}, root, &panel);
  DialogTitle(e, "RegisterTitle", "Create an account", panel, 34);
  s->regiterEmail =
      Field(e, "RegisterEmailField", "e-mail address", {0, -220}, panel, engine::InputContentType::Email, 254);
  s->registerPassword = Field(e, "RegisterPasswordField", "password (6 characters or more)", {0, -130}, panel,
                              engine::InputContentType::Password, 128);
  s->registerNickname =
      Field(e, "RegisterNicknameField", "nickname", {0, -40}, panel, engine::InputContentType::Standard, 20);
  s->registerInvalidInput = Label(e, "RegisterError", "", {0, 38}, {600, 60}, 22, panel, kError);
  s->registerInvalidInput->gameObject()->SetActive(false);
  Label(e, "RegisterHint", "Capitals in the e-mail address count as lower case.", {0, 90}, {600, 36}, 20, panel,
        kMuted);
  MakeButton(e, "RegisterSubmit", "Create account", {0, 180}, {520, 96}, panel, kPrimary, [] {
    if (auto* m = accounts::PlayFabManager::Current()) m->RegisterNewAccountWithID();
  });
  BackPresses(s->idRegisterDialog, {MakeButton(e, "RegisterClose", "Back", {0, 300}, {200, 60}, panel, kNeutral, [] {
                if (Fb()) Fb()->CloseRegisterDialog();
              })});
  s->idRegisterDialog->SetActive(false);
}

void ResetDialog(engine::Engine& e, GameObject* root, accounts::SignInScreen* s) {
  GameObject* panel = nullptr;
  s->forgetPasswordDialog = Dialog(e, "ResetPasswordDialog", {640, 520}, root, &panel);
  DialogTitle(e, "ResetTitle", "Reset your password", panel, 34);
  s->resetPasswordEmail =
      Field(e, "ResetEmailField", "e-mail address", {0, -100}, panel, engine::InputContentType::Email, 254);
  s->resetPasswordInformationText = Label(e, "ResetInfo", "", {0, -20}, {600, 40}, 22, panel, kMuted);
  s->resetPasswordInformationText->gameObject()->SetActive(false);
  MakeButton(e, "ResetSubmit", "Send reset e-mail", {0, 80}, {520, 96}, panel, kPrimary, [] {
    if (auto* m = accounts::PlayFabManager::Current()) m->resetPassword();
  });
  BackPresses(s->forgetPasswordDialog, {MakeButton(e, "ResetClose", "Back", {0, 190}, {200, 60}, panel, kNeutral, [] {
                if (Fb()) Fb()->CloseForgetPasswordDialog();
              })});
  s->forgetPasswordDialog->SetActive(false);
}

}  // namespace

void BuildLoginSplash(engine::Engine& e, const accounts::OnlineServices& services) {
  MakeManagers(e, services);
  GameObject* root = e.CreateObject("LoginSplash");
  root->spreadRows = true;  // on a tall screen its rows spread over the whole height
  Panel(e, "Background", {360, 640}, {720, 1280}, root, kBackdrop, "panel");
  Label(e, "GameTitle", "Ludo Vorlo", {360, 240}, {680, 120}, 72, root, kInk, true);
  Label(e, "GameSubtitle", "Race your four pawns home", {360, 330}, {680, 50}, 28, root, kMuted);
  auto* screen = root->AddComponent<accounts::SignInScreen>();
  screen->splashCanvas = Panel(e, "SplashCanvas", {360, 820}, {560, 200}, root, {44, 54, 96, 255}, "panel");
  auto* lost = matchmaking::ConnectionLostController::Current();
  screen->splashStatus =
      Label(e, "SplashStatus", lost && lost->reconnecting ? lost->kReconnectingText : "Signing in...", {0, 0},
            {520, 60}, 32, screen->splashCanvas, kInk);
  Choices(e, root, screen);
  EmailDialog(e, root, screen);
  RegisterDialog(e, root, screen);
  ResetDialog(e, root, screen);
  // A remembered sign-in shows the loading screen; a first start shows the choices, and so does a
  // start after a social sign-out (which leaves the remembered kind empty).
  bool remembered = !e.prefs().GetString("LoggedType").empty();
  screen->splashCanvas->SetActive(remembered);
  screen->loginCanvas->SetActive(!remembered);
}

// Only registers the builders and loads nothing. The services are captured by value because the
// builder runs later, after this call's reference may have ended; the clients the copy points to
// must still outlive the scenes.
void RegisterOnlineScenes(engine::Engine& e, const accounts::OnlineServices& services) {
  e.scenes().Register("LoginSplash", [services](engine::Engine& engine) { BuildLoginSplash(engine, services); });
  e.scenes().Register("MenuScene", [](engine::Engine& engine) { BuildMenuScene(engine); });
}

}  // namespace shell
