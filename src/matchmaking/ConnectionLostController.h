#pragma once
#include "accounts/StaticStrings.h"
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
  /// Shows the dialog, once an outage: the sign-in's further retries go on quietly behind it (or
  /// after it was put away) until the menu or the board is reached again (EndOutage).
  void showDialog();
  /// The game is back (the menu or the board): a later loss shows the dialog again.
  void EndOutage();
  /// The dialog's button: quits the app.
  void closeApp();
  /// Removes the holder at once (sign-out, connection loss).
  void destroy();
  bool shown() const;

  /// What the sign-in scene's loading screen says while the game signs in again after the link
  /// to the server was lost (instead of its usual "Signing in...").
  static constexpr const char* kReconnectingText = state::StaticStrings::reconnecting.data();
  /// Set when the realtime connection was lost (not closed by the game itself) until the menu
  /// is reached again.
  bool reconnecting = false;
  /// Engine time until which a failed sign-in is tried again at the short interval: set when the
  /// link went silent, so the first attempt after the link's return comes soon.
  double quickRetryUntil = 0;
  /// The server's cause for a connection that a newer one of this same install took over (the
  /// game started again in another window, or a newer sign-in of this device).
  static constexpr const char* kReplacedCause = "Replaced";
  /// Set when this device's connection was taken over that way: the sign-in scene then waits for
  /// the player instead of signing in by itself, so two windows of one install do not take the
  /// connection from each other for ever.
  bool replaced = false;

  engine::GameObject* canvas = nullptr;

 private:
  bool toldThisOutage = false;
};

}  // namespace matchmaking
