#pragma once
#include "engine/Component.h"

namespace engine {
class Toggle;
}

namespace shell {

/// The menu's settings window: five switches kept in this device's preferences. A stored 1 means
/// off and 0 (or nothing stored) means on; the parts of the game each switch governs read the
/// same keys. Sounds also mutes or unmutes at once.
class SettingsWindowController : public engine::Component {
 public:
  /// Shows the stored values and listens to the switches (the window's first showing).
  void Start() override;

  engine::Toggle* Sounds = nullptr;
  engine::Toggle* Vibrations = nullptr;
  engine::Toggle* Notifications = nullptr;
  engine::Toggle* FriendsRequests = nullptr;
  engine::Toggle* PrivateRoomRequests = nullptr;

 private:
  void Store(const char* key, bool on);
};

}  // namespace shell
