#include "signin/FacebookManager.h"

#include <sodium.h>

#include <boost/json.hpp>

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/RemotePictures.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "services/SocialSdk.h"
#include "signin/PlayFabManager.h"
#include "signin/SignInScreen.h"
#include "social/FacebookFriendsMenu.h"
#include "state/GameManager.h"

namespace accounts {

namespace {
/// The live FacebookManager of the device whose work runs now.
FacebookManager*& current() { return engine::DeviceContext::Current().Screen<FacebookManager>(); }

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
namespace json = boost::json;

constexpr const char* kLoggedType = "LoggedType";
/// The secure-store entry of the web backend password of the social sign-in.
constexpr const char* kSocialWebPasswordKey = "social_web_password";

/// The text at `path` (keys from the outside in) of a JSON answer, or empty.
std::string JsonText(const std::string& body, std::initializer_list<const char*> path) {
  boost::system::error_code ec;
  json::value v = json::parse(body, ec);
  const json::value* at = ec ? nullptr : &v;
  for (const char* key : path) {
    if (!at || !at->is_object()) return {};
    at = at->as_object().if_contains(key);
  }
  return at && at->is_string() ? std::string(at->as_string()) : std::string();
}

void ShowText(engine::Text* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}
void Clear(engine::InputField* f) {
  if (f) f->SetText("");
}
}  // namespace

FacebookManager* FacebookManager::Current() { return current(); }

namespace {
struct AutomaticSignInRan {
  bool value = false;
};
}  // namespace

bool& FacebookManager::logged() { return engine::DeviceContext::Current().Own<AutomaticSignInRan>().value; }

void FacebookManager::Awake() {
  current() = this;
  playFabManager = PlayFabManager::Current();
  state::GameManager::Instance().facebookManager = this;
  if (logged()) return;
  logged() = true;
  // After the first frame, when the scene's screens exist.
  After(0.0, [this] { StartSdk(); });
}

void FacebookManager::OnDestroy() {
  if (current() == this) current() = nullptr;
  auto& gm = state::GameManager::Instance();
  if (gm.facebookManager == this) gm.facebookManager = nullptr;
}

services::SocialSdk* FacebookManager::sdk() const {
  auto* manager = PlayFabManager::Current();
  return manager ? manager->services().social : nullptr;
}

void FacebookManager::StartSdk() {
  auto* social = sdk();
  if (!social) {
    initSession();  // no social SDK in this build: the other kinds still sign in by themselves
    return;
  }
  if (social->IsInitialized()) {
    social->ActivateApp();
    initSession();
    return;
  }
  social->Init(&engine().secureStore(), Guard([this] { InitCallback(); }));
}

void FacebookManager::InitCallback() {
  auto* social = sdk();
  if (!social || !social->IsInitialized()) {
    engine::Log::Info("Failed to Initialize the Facebook SDK");
    return;
  }
  social->ActivateApp();
  initSession();
}

void FacebookManager::GuestLogin() {
  if (!LoggedIn && PlayFabManager::Current()) PlayFabManager::Current()->Login();
}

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

void FacebookManager::showLoadingCanvas() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->loginCanvas, false);
    Show(s->idLoginDialog, false);
    Show(s->idRegisterDialog, false);
    Show(s->forgetPasswordDialog, false);
    Show(s->splashCanvas, true);
  }
}

void FacebookManager::showLoginCanvas() {
  if (auto* s = SignInScreen::Current()) {
    Show(s->splashCanvas, false);
    Show(s->loginCanvas, true);
  }
}

void FacebookManager::initSession() {
  auto* manager = PlayFabManager::Current();
  if (!manager) return;
  if (auto* lost = matchmaking::ConnectionLostController::Current(); lost && lost->replaced) {
    // Another window of this install took the connection over: the player chooses here whether
    // to take it back (a tap on a sign-in choice), instead of a sign-in that would take it again.
    lost->replaced = false;
    showLoginCanvas();
    return;
  }
  std::string kind = engine().prefs().GetString("LoggedType");
  if (kind == "Guest")
    manager->Login();
  else if (kind == "EmailAccount")
    manager->LoginWithEmailAccount();
  else if (kind == "Facebook")
    StartFacebookSession();
  // Any other value leaves the chosen screen up.
}

// ---------------------------------------------------------------- social sign-in

void FacebookManager::FBLoginWithoutLink() {
  state::GameManager::Instance().LinkFbAccount = false;
  FBLogin();
}

void FacebookManager::FBLinkAccount() {
  state::GameManager::Instance().LinkFbAccount = true;
  FBLogin();
}

void FacebookManager::FBLogin() {
  if (LoggedIn) {
    startRandomGame();
    return;
  }
  auto* social = sdk();
  if (!social) return;
  // The buttons wait while the login is up, so a second tap cannot start a second one.
  SetSignInButtonsUsable(false);
  social->LogInWithReadPermissions({"public_profile", "email", "user_friends"},
                                   Guard([this](const services::SocialLoginResult& result) { AuthCallback(result); }));
}

void FacebookManager::IDLogin() {
  if (LoggedIn || !sdk()) return;
  SetSignInButtonsUsable(false);
  sdk()->LogInWithReadPermissions({"public_profile", "email", "user_friends", "name"},
                                  Guard([this](const services::SocialLoginResult& result) { AuthCallback(result); }));
}

void FacebookManager::SetSignInButtonsUsable(bool usable) {
  if (auto* s = SignInScreen::Current()) {
    if (s->facebookLoginButton) s->facebookLoginButton->interactable = usable;
    if (s->guestLoginButton) s->guestLoginButton->interactable = usable;
  }
}

void FacebookManager::AuthCallback(const services::SocialLoginResult& result) {
  auto& gm = state::GameManager::Instance();
  if (!result.loggedIn()) {
    if (!result.error.empty()) engine::Log::Info("Social login failed: " + result.error);
    SetSignInButtonsUsable(true);
    return;
  }
  sdk()->API("/me?fields=id,name,email", Guard([this](const services::SocialGraphResult& r) { GetFacebookInfo(r); }));
  gm.facebookIDMy = result.token->userId;
  if (!gm.LinkFbAccount) {
    // A link keeps the remembered kind until the backend has linked the account, so a failed link
    // does not leave the next start signing in to a new account instead of the guest's.
    engine().prefs().SetString(kLoggedType, "Facebook");
    engine().prefs().Save();
    showLoadingCanvas();
  }
  StartFacebookSession();
}

void FacebookManager::StartFacebookSession() {
  auto* social = sdk();
  auto& gm = state::GameManager::Instance();
  auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!social || !token || !social->IsLoggedIn()) {
    // The kept social session ended (or never was): the player signs in again.
    engine::Log::Info("The social sign-in has expired; choose how to sign in");
    showLoginCanvas();
    SetSignInButtonsUsable(true);
    return;
  }
  gm.facebookIDMy = token->userId;
  // Set before the requests: their answers (a failed picture or link) may take it back.
  LoggedIn = true;
  callApiToGetName();
  WebBackendSignIn();
}

void FacebookManager::callApiToGetName() {
  sdk()->API("me?fields=name", Guard([this](const services::SocialGraphResult& r) { APICallbackName(r); }));
}

void FacebookManager::APICallbackName(const services::SocialGraphResult& response) {
  auto& gm = state::GameManager::Instance();
  std::string name = response.error.empty() ? JsonText(response.rawResult, {"name"}) : std::string();
  if (!name.empty())
    gm.nameMy = name;
  else
    engine::Log::Info("Error retrieving the name: " + response.error);
  // The backend sign-in writes the name, so it waits for the name's answer.
  getMyProfilePicture(gm.facebookIDMy);
}

void FacebookManager::getMyProfilePicture(const std::string&) {
  sdk()->API("/me?fields=picture.width(200).height(200)", Guard([this](const services::SocialGraphResult& r) {
               auto& gm = state::GameManager::Instance();
               std::string url = r.error.empty() ? JsonText(r.rawResult, {"picture", "data", "url"}) : std::string();
               if (url.empty()) {
                 engine::Log::Info("Error retreiving image: " +
                                   (r.error.empty() ? std::string("no picture address") : r.error));
                 if (!gm.LinkFbAccount) {
                   // The loading screen would wait for ever: the choices come back instead.
                   LoggedIn = false;
                   showLoginCanvas();
                   SetSignInButtonsUsable(true);
                 }
                 return;
               }
               gm.avatarMyUrl = url;
               loadImageMy(url);
               auto* manager = PlayFabManager::Current();
               if (!manager) return;
               if (gm.LinkFbAccount)
                 manager->LinkFacebookAccount();
               else
                 manager->LoginWithFacebook();
             }));
}

void FacebookManager::loadImageMy(const std::string& url) {
  engine::RemotePictures::Instance().Load(url, [](const std::string& key, bool ok) {
    if (!ok) {
      engine::Log::Info("Error loading the profile picture");
      return;
    }
    auto& gm = state::GameManager::Instance();
    gm.facebookAvatar = key;
    // A profile that chose a built-in avatar keeps it, whenever the picture arrives.
    bool usesPicture = !gm.myPlayerData || !gm.myPlayerData->hasData() || gm.myPlayerData->GetAvatarIndex() == "fb";
    if (!usesPicture) return;
    gm.avatarMy = key;
    if (gm.myAvatarGameObject) gm.myAvatarGameObject->sprite = key;
  });
}

void FacebookManager::GetFacebookInfo(const services::SocialGraphResult& result) {
  if (!result.error.empty()) {
    engine::Log::Info("Error retrieving the social profile: " + result.error);
    return;
  }
  std::string name = JsonText(result.rawResult, {"name"});
  std::string email = JsonText(result.rawResult, {"email"});
  if (name.empty() || email.empty()) return;
  state::GameManager::Instance().emailID = email;
  if (auto* manager = PlayFabManager::Current()) manager->RegisterUserApi(name, email, facebookPassword());
}

void FacebookManager::WebBackendSignIn() {
  auto& gm = state::GameManager::Instance();
  auto* manager = PlayFabManager::Current();
  if (!manager) return;
  if (!gm.emailID.empty()) {
    manager->LoginApi(gm.emailID, facebookPassword());
    return;
  }
  // A start after a social sign-in: the address comes from the social profile first.
  sdk()->API("/me?fields=id,name,email", Guard([this](const services::SocialGraphResult& r) {
               std::string email = r.error.empty() ? JsonText(r.rawResult, {"email"}) : std::string();
               if (email.empty()) return;
               state::GameManager::Instance().emailID = email;
               if (auto* m = PlayFabManager::Current()) m->LoginApi(email, facebookPassword());
             }));
}

std::string FacebookManager::facebookPassword() {
  auto& store = engine().secureStore();
  if (auto kept = store.Get(kSocialWebPasswordKey)) return *kept;
  if (sodium_init() < 0) return {};
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string password;
  for (unsigned char b : bytes) {
    password += hex[b >> 4];
    password += hex[b & 15];
  }
  store.Set(kSocialWebPasswordKey, password);
  return password;
}

void FacebookManager::getFacebookInvitableFriends() {
  if (alreadyGotFriends || !sdk()) return;
  alreadyGotFriends = true;
  sdk()->API("/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)",
             Guard([this](const services::SocialGraphResult& r) {
               alreadyGotFriends = false;
               if (!r.error.empty()) {
                 engine::Log::Info("Something went wrong. " + r.error + "  " + r.rawResult);
                 return;
               }
               boost::system::error_code ec;
               json::value v = json::parse(r.rawResult, ec);
               const json::value* data = !ec && v.is_object() ? v.as_object().if_contains("data") : nullptr;
               if (!data || !data->is_array()) {
                 engine::Log::Info("Something went wrong. no friends list  " + r.rawResult);
                 return;
               }
               engine::Log::Info("Friends Count: " + std::to_string(data->as_array().size()));
               for (const json::value& entry : data->as_array()) {
                 std::string text = json::serialize(entry);
                 auto* screen = social::FacebookFriendsMenu::Current();
                 if (!screen) return;  // the screen closed meanwhile
                 screen->AddFacebookFriend(JsonText(text, {"name"}), JsonText(text, {"id"}),
                                           JsonText(text, {"picture", "data", "url"}));
               }
             }));
}

void FacebookManager::FbLogout() {
  ForgetSocialSession();
  engine().prefs().SetString(kLoggedType, "");
  engine().prefs().Save();
  // Back to the sign-in scene as after a lost connection: the session ends, and with the remembered
  // kind empty the reloaded scene shows the sign-in choices.
  if (auto* manager = PlayFabManager::Current())
    manager->switchUser();
  else
    engine().scenes().LoadScene("LoginSplash");
}

void FacebookManager::ForgetSocialSession() {
  if (auto* social = sdk()) social->LogOut();
  auto& gm = state::GameManager::Instance();
  gm.facebookAvatar.clear();
  gm.avatarMyUrl.clear();
  gm.facebookIDMy.clear();
  gm.emailID.clear();
  gm.LinkFbAccount = false;
  LoggedIn = false;
}

void FacebookManager::startRandomGame() {
  if (auto* manager = PlayFabManager::Current()) manager->JoinRoomAndStartGame();
}

void FacebookManager::destroy() { engine().Destroy(gameObject()); }

}  // namespace accounts
