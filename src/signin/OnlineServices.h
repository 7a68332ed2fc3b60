#pragma once

namespace services::net {
class RealtimeRooms;
class AccountBackend;
class WebBackend;
class ChatConnection;
}  // namespace services::net

namespace services {
class SocialSdk;
}

namespace matchmaking {
class SeatEventGate;
}

namespace accounts {

/// The outside services a signed-in session talks to. They outlive the session managers (which
/// are replaced on sign-out and connection loss), so a new manager finds them as they were.
struct OnlineServices {
  services::net::RealtimeRooms* realtime = nullptr;
  services::net::AccountBackend* backend = nullptr;
  services::net::WebBackend* web = nullptr;
  services::net::ChatConnection* chat = nullptr;
  /// The board's view of the room (turn events held until their turn begins); may be null.
  matchmaking::SeatEventGate* gate = nullptr;
  /// The social sign-in SDK; may be null (no social sign-in then).
  services::SocialSdk* social = nullptr;
  /// Delivers every service's callbacks (called once a frame).
  void Service();
};

}  // namespace accounts
