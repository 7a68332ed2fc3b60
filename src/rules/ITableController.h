#pragma once
#include <string>
#include <vector>

namespace rules {

/// What the board rules need from the table controller (ending turns, recording a finished seat,
/// the current seat's turn clock), and what the rest of the game reads of the match's outcome
/// (reachable as `GameManager.table` while a board scene runs). The board scene's table
/// controller implements it.
class ITableController {
 public:
  virtual ~ITableController() = default;
  /// Ends the current turn (`isTimerOver` when the local clock ran out).
  virtual void SendFinishTurn(bool isTimerOver) = 0;
  /// The current seat has brought its pawns home: it takes the next place.
  virtual void FinishedGame() = 0;
  /// Refills the current seat's clock and lets it run.
  virtual void restartTimer() = 0;
  /// Pauses the current seat's clock.
  virtual void PauseTimers() = 0;
  /// Player index of the seat whose turn it is.
  virtual int GetCurrentPlayerIndex() const = 0;
  /// True once the results window is up: the board plays no further turn.
  virtual bool MatchOver() const = 0;
  /// The ids of the placed seats, first place first (what the results window lists with places).
  virtual std::vector<std::string> PlaceIds() const = 0;
  /// The results window's leave action: back to the menu, out of the room.
  virtual void LeaveResults() = 0;
  /// For each seat (by player index), the quarter of the board its start square lies in,
  /// clockwise from seat 0's: the same on every device, whichever slot it draws a seat at.
  virtual std::vector<int> SeatQuarters() const = 0;
  /// The seats whose player's connection dropped (`GameManager.awaySeats`) changed: their avatars
  /// show it.
  virtual void ShowAwaySeats() {}
  /// `GameManager.linkInterrupted` changed: the board's notice shows it.
  virtual void ShowConnectionNotice() {}
};

}  // namespace rules
