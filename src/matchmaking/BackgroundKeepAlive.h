#pragma once
#include "engine/Component.h"

namespace services::net {
class RealtimeRooms;
}

namespace matchmaking {

/// How long the realtime connection survives while the app is in the background: when the app
/// is paused it keeps the connection for the client's keep-alive-in-background seconds (0.2 from
/// the opening of a random match-up until the own match ends, 3000 otherwise and for the creator
/// of a private room), then disconnects it, so the player drops out of the room at once; the
/// disconnection handling then returns the game to the sign-in scene, which signs in again.
/// Coming back in time keeps everything as it was. A search for a table keeps it as long as a
/// running match keeps an away player's seat; a search it ends leaves the menu a line saying so.
/// Lives on the session manager's object.
class BackgroundKeepAlive : public engine::Component {
 public:
  explicit BackgroundKeepAlive(services::net::RealtimeRooms& realtime) : realtime(realtime) {}
  void OnApplicationPause(bool paused) override;
  /// The keep-alive time changed: while the app is in the background, it counts anew from now.
  void Rearm();
  /// Whether the disconnection is pending (the app is in the background, the connection still up).
  bool counting() const { return IsInvoking(kTimerName); }

 private:
  static constexpr const char* kTimerName = "KeepAliveInBackground";
  services::net::RealtimeRooms& realtime;
};

}  // namespace matchmaking
