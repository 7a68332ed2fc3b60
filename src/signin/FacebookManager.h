#pragma once
#include <string>

#include "engine/Component.h"

namespace services {
class SocialSdk;
struct SocialGraphResult;
struct SocialLoginResult;
}  // namespace services

namespace accounts {

class PlayFabManager;

/// The sign-in screen's handlers, the automatic sign-in at start (by the remembered kind) and the
/// social sign-in: the login through the social SDK, the name, picture and e-mail of the social
/// account, the link of a guest account, the invitable social friends and the social sign-out.
/// Lives with PlayFabManager on the object named "FacebookManager".
class FacebookManager : public engine::Component {
 public:
  static constexpr const char* kObjectName = "FacebookManager";
  static FacebookManager* Current();
  /// Whether the automatic sign-in already ran on this device (cleared on connection loss).
  static bool& logged();

  void Awake() override;
  void OnDestroy() override;

  void GuestLogin();
  void IDLoginButtonPressed();
  void showRegisterDialog();
  void showForgetPasswordDialog();
  void CloseLoginDialog();
  void CloseRegisterDialog();
  void CloseForgetPasswordDialog();
  /// Hides the sign-in choices and shows the loading screen.
  void showLoadingCanvas();
  /// Hides the loading screen and shows the sign-in choices again.
  void showLoginCanvas();
  /// The automatic sign-in by the local preference "LoggedType".
  void initSession();
  /// Destroys the object at once.
  void destroy();

  // --- social sign-in ---
  /// The sign-in screen's social button: a social sign-in.
  void FBLoginWithoutLink();
  /// The menu's link button: links the signed-in (guest) account to a social account.
  void FBLinkAccount();
  /// Logs in with the read permissions (or, once signed in socially, starts a random match).
  void FBLogin();
  /// As FBLogin, asking for the name permission too.
  void IDLogin();
  /// How the social login ended.
  void AuthCallback(const services::SocialLoginResult& result);
  /// The SDK's initialisation finished: on success, the automatic sign-in.
  void InitCallback();
  void callApiToGetName();
  void APICallbackName(const services::SocialGraphResult& response);
  /// Asks for the 200x200 picture, then signs in (or links) with the backend.
  void getMyProfilePicture(const std::string& userID);
  /// Downloads the own picture; when it arrives it becomes the social avatar.
  void loadImageMy(const std::string& url);
  /// Registers the player with the web backend from the social name and e-mail.
  void GetFacebookInfo(const services::SocialGraphResult& result);
  /// Adds the invitable social friends to the friends screen.
  void getFacebookInvitableFriends();
  /// Logs out of the social account, forgets the remembered kind and returns to the sign-in scene.
  void FbLogout();
  /// Forgets the social session and the social name, picture and address of this run (sign-out),
  /// so the next player of the device does not inherit them.
  void ForgetSocialSession();
  /// Searches a random match for the chosen table.
  void startRandomGame();
  /// The password this device uses with the web backend for its social sign-in (a random secret
  /// kept in the secure store, made on first use).
  std::string facebookPassword();

  bool LoggedIn = false;
  /// True while the invitable friends are on their way (one request at a time).
  bool alreadyGotFriends = false;
  /// The web backend's bearer token (kept in memory; the secure store holds it across runs).
  std::string apiToken;
  PlayFabManager* playFabManager = nullptr;

 private:
  services::SocialSdk* sdk() const;
  void StartSdk();
  /// The social sign-in start (after a login, and at every start after a social sign-in).
  void StartFacebookSession();
  void SetSignInButtonsUsable(bool usable);
  void WebBackendSignIn();
};

}  // namespace accounts
