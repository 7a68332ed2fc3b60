#pragma once
#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace accounts {

/// The controls of the sign-in scene that the session managers read and change. The scene's
/// builder fills it; it registers itself while its scene is loaded, so the managers (which outlive
/// the scene) never touch a control that is gone.
class SignInScreen : public engine::Component {
 public:
  static SignInScreen* Current();
  void Awake() override;
  void OnDestroy() override;

  engine::GameObject* loginCanvas = nullptr;   ///< the sign-in choices
  engine::GameObject* splashCanvas = nullptr;  ///< the loading screen
  engine::GameObject* idLoginDialog = nullptr;
  engine::GameObject* idRegisterDialog = nullptr;
  engine::GameObject* forgetPasswordDialog = nullptr;
  engine::InputField* loginEmail = nullptr;
  engine::InputField* loginPassword = nullptr;
  engine::Text* loginInvalidEmailorPassword = nullptr;
  engine::InputField* regiterEmail = nullptr;
  engine::InputField* registerPassword = nullptr;
  engine::InputField* registerNickname = nullptr;
  engine::Text* registerInvalidInput = nullptr;
  engine::InputField* resetPasswordEmail = nullptr;
  engine::Text* resetPasswordInformationText = nullptr;
  engine::Text* guestCoinsLabel = nullptr;
  engine::Text* facebookCoinsLabel = nullptr;
  engine::Text* splashStatus = nullptr;
  engine::Button* facebookLoginButton = nullptr;  ///< the social sign-in button
  engine::Button* guestLoginButton = nullptr;
};

}  // namespace accounts
