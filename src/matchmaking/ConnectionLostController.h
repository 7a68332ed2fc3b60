#pragma once
#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace matchmaking {

/// The connection-lost dialog: shown when a guest sign-in fails or the device has no network at
/// start. It survives scene loads and stays until the player quits with its button.
class ConnectionLostController : public engine::Component {
 public:
  static ConnectionLostController* Current();
  void Awake() override;
  /// Shows the dialog at once when the device reports no network at all.
  void Start() override;
  void OnDestroy() override;
  void showDialog();
  /// The dialog's button: quits the app.
  void closeApp();
  /// Removes the holder at once (sign-out, connection loss).
  void destroy();
  bool shown() const;

  engine::GameObject* canvas = nullptr;
};

}  // namespace matchmaking
