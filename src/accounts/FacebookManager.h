#pragma once
#include <string>

#include "engine/Component.h"

namespace accounts {

class PlayFabManager;

/// The sign-in screen's handlers and the automatic sign-in at start (by the remembered kind).
/// The social sign-in itself comes with its own feature; here "Facebook" as the remembered kind
/// does nothing yet. Lives with PlayFabManager on the object named "FacebookManager".
class FacebookManager : public engine::Component {
 public:
  static constexpr const char* kObjectName = "FacebookManager";
  static FacebookManager* Current();
  /// Whether the automatic sign-in already ran in this process (cleared on connection loss).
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

  bool LoggedIn = false;
  /// The web backend's bearer token (kept in memory; the secure store holds it across runs).
  std::string apiToken;
  PlayFabManager* playFabManager = nullptr;
};

}  // namespace accounts
