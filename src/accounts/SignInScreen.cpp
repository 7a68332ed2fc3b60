#include "accounts/SignInScreen.h"

namespace accounts {

namespace {
SignInScreen* current = nullptr;
}

SignInScreen* SignInScreen::Current() { return current; }
void SignInScreen::Awake() { current = this; }
void SignInScreen::OnDestroy() {
  if (current == this) current = nullptr;
}

}  // namespace accounts
