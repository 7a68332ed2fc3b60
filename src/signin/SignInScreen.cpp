#include "signin/SignInScreen.h"

#include "engine/DeviceContext.h"

namespace accounts {

namespace {
/// The live SignInScreen of the device whose work runs now.
SignInScreen*& current() { return engine::DeviceContext::Current().Screen<SignInScreen>(); }
}

SignInScreen* SignInScreen::Current() { return current(); }
void SignInScreen::Awake() { current() = this; }
void SignInScreen::OnDestroy() {
  if (current() == this) current() = nullptr;
}

}  // namespace accounts
