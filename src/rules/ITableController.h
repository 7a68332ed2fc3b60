#pragma once

namespace rules {

/// What the board rules need from the table controller: ending turns, recording a finished seat and
/// the current seat's turn clock. The table controller of the board scene implements it.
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
};

}  // namespace rules
