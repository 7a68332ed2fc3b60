#pragma once

namespace matchmaking {

/// What the match-up screen asks of the session manager that holds the room (PlayFabManager):
/// the bot countdown, the start of the match and leaving.
class RoomHost {
 public:
  virtual ~RoomHost() = default;
  /// Re-arms the five-second countdown that fills the room with bots (master client only).
  virtual void WaitForNewPlayer() = 0;
  /// Closes the room, cancels the countdown and loads the board 3 seconds later (master client).
  virtual void StartGame() = 0;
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
};

}  // namespace matchmaking
