#include "accounts/FacebookManager.h"

#include "accounts/PlayFabManager.h"
#include "accounts/SignInScreen.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"

namespace accounts {

namespace {
FacebookManager* current = nullptr;

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void ShowText(engine::Text* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}
void Clear(engine::InputField* f) {
  if (f) f->SetText("");
}
}  // namespace

FacebookManager* FacebookManager::Current() { return current; }

bool& FacebookManager::logged() {
  static bool value = false;
  return value;
}

void FacebookManager::Awake() {
  current = this;
  playFabManager = PlayFabManager::Current();
  if (logged()) return;
  logged() = true;
  // The social SDK has nothing to initialise here, so the automatic sign-in follows at once
  // (after the first frame, when the scene's screens exist).
  After(0.0, [this] { initSession(); });
}

void FacebookManager::OnDestroy() {
  if (current == this) current = nullptr;
}

// Ignored once a social sign-in has set LoggedIn, so a late tap cannot start a guest login beside
// it.
void FacebookManager::GuestLogin() {
  if (!LoggedIn && PlayFabManager::Current()) PlayFabManager::Current()->Login();
}

// The dialogs are separate objects with no shared switch, so each of these methods must hide the
// one it leaves as well as show the one it opens.
void FacebookManager::IDLoginButtonPressed() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->loginCanvas, false);
    Show(s->idLoginDialog, true);
  }
}

void FacebookManager::showRegisterDialog() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->idLoginDialog, false);
    Show(s->loginCanvas, false);
    Show(s->idRegisterDialog, true);
  }
}

void FacebookManager::showForgetPasswordDialog() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->forgetPasswordDialog, true);
    Show(s->idLoginDialog, false);
  }
}

// Empties the fields and hides the error text before going back, so the dialog opens blank the
// next time and the typed password does not stay in it. The other two Close methods follow the
// same pattern.
void FacebookManager::CloseLoginDialog() {
  if (auto* s = SignInScreen::Current()) {
    ShowText(s->loginInvalidEmailorPassword, false);
    Clear(s->loginEmail);
    Clear(s->loginPassword);
    Show(s->loginCanvas, true);
    Show(s->idLoginDialog, false);
  }
}

void FacebookManager::CloseRegisterDialog() {
  if (auto* s = SignInScreen::Current()) {
    Clear(s->regiterEmail);
    Clear(s->registerPassword);
    Clear(s->registerNickname);
    ShowText(s->registerInvalidInput, false);
    Show(s->loginCanvas, true);
    Show(s->idRegisterDialog, false);
  }
}

void FacebookManager::CloseForgetPasswordDialog() {
  if (auto* s = SignInScreen::Current()) {
    Clear(s->resetPasswordEmail);
    ShowText(s->resetPasswordInformationText, false);
    Show(s->forgetPasswordDialog, false);
    Show(s->loginCanvas, true);
  }
}

// Can be called from any sign-in dialog, so it hides all four screens before showing the splash.
void FacebookManager::showLoadingCanvas() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->loginCanvas, false);
    Show(s->idLoginDialog, false);
    Show(s->idRegisterDialog, false);
    Show(s->forgetPasswordDialog, false);
    Show(s->splashCanvas, true);
  }
}

// Undoes the splash only. It does not make the buttons usable again; callers that disabled them do
// that themselves.
void FacebookManager::showLoginCanvas() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->splashCanvas, false);
    Show(s->loginCanvas, true);
  }
}

void FacebookManager::initSession() {
  auto* manager = PlayFabManager::Current();
  if (!manager) return;
  std::string kind = engine().prefs().GetString("LoggedType");
  if (kind == "Guest") manager->Login();
  else if (kind == "EmailAccount") manager->LoginWithEmailAccount();
  // "Facebook" belongs to the social sign-in; any other value leaves the chosen screen up.
}

// Destroys the whole game object, not just this component; OnDestroy then takes back the shared
// pointers.
void FacebookManager::destroy() { engine().Destroy(gameObject()); }

}  // namespace accounts
