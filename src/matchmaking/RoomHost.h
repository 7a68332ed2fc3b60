#pragma once
#include <cstdint>

#include "services/RealtimeClient.h"

namespace matchmaking {

/// What the match-up screen asks of the session manager that holds the room (PlayFabManager):
/// the bot countdown, the start of the match and leaving.
class RoomHost {
 public:
  virtual ~RoomHost() = default;
  /// Re-arms the five-second countdown that fills the room with bots (master client only).
  virtual void WaitForNewPlayer() = 0;
  /// Closes the room, cancels the countdown and loads the board 3 seconds later (master client).
  void StartGame() { StartGameAfter(3.0); }
  /// The same, with the board loaded `seconds` later.
  virtual void StartGameAfter(double seconds) = 0;
  /// Loads the board now if enough players are there (or the room is private).
  virtual void startGameScene() = 0;
  /// Cancels a pending start with bots.
  virtual void CancelStartWithBots() = 0;
  /// Closes the room: not open, not visible.
  virtual void CloseRoom() = 0;
  virtual void LeaveRoom() = 0;
  virtual bool IsMasterClient() const = 0;
  /// Players in the room now, this one included.
  virtual int RoomPlayerCount() const = 0;
  virtual void SetKeepAliveInBackground(double seconds) = 0;
  virtual void SetImReady(bool ready) = 0;
  /// Raises a match event to the room (nothing while not in one).
  virtual void RaiseRoomEvent(uint8_t code, const services::EventContent& content) = 0;
};

}  // namespace matchmaking
