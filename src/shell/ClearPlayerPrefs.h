#pragma once
#include <functional>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace shell {

/// The full reset of this device's local preferences. clear() asks first, saying what goes and
/// what stays; only the confirmation deletes.
class ClearPlayerPrefs : public engine::Component {
 public:
  static constexpr const char* kQuestion =
      "Clear this device's saved settings? This removes the sound, vibration, notification and "
      "request switches, the rating reminder, the remembered name and how you signed in: the next "
      "start asks you to sign in again. Your account, coins and packs stay on the server.";
  static constexpr const char* kDone = "This device's settings were cleared.";

  /// Asks for confirmation (the dialog with kQuestion).
  void clear();
  /// The confirmation: every local preference is deleted.
  void ConfirmClear();
  void Cancel();

  engine::GameObject* confirmDialog = nullptr;
  engine::Text* question = nullptr;
  /// Where the result is said.
  engine::Text* notice = nullptr;
  /// Runs after the deletion, for the screens that show the settings.
  std::function<void()> cleared;
};

}  // namespace shell
