#pragma once
#include <string>
#include <cstdint>

namespace core {
class Match;
}

namespace rules {

/// How the table controller drives a board, and what the rest of the game may ask the board
/// about the running turn (reachable as `GameManager.miniGame`).
class IMiniGame {
 public:
  virtual ~IMiniGame() = default;
  /// The local seat gets the turn: its die becomes ready.
  virtual void setMyTurn() = 0;
  /// The local player has handed the turn on: its die is disabled and highlights removed.
  virtual void setOpponentTurn() = 0;
  /// Not supported by this board; throws std::logic_error.
  virtual void CheckShot() = 0;
  /// A bot's turn begins (`first`) or it rolls again after a move that earned another roll.
  virtual void BotTurn(bool first) = 0;

  /// The table gives the turn to the seat with that player index (any seat: local, bot, remote).
  virtual void TurnBegins(int seat) = 0;
  /// The local seat's clock ran out: plays the open step of its turn by itself (the roll, or the
  /// choice of pawn), sent to the others like any roll or move.
  virtual void PlayTimedOutStep() = 0;

  /// Switches the local seat's auto-play on or off (as the auto-play switch does); switched on
  /// while the local seat waits to roll or to choose, it plays that step by itself.
  virtual void SetAutoPlay(bool on) = 0;

  /// Player index of the seat whose turn runs on this device, or -1 when none does.
  virtual int TurnSeat() const = 0;
  /// The seat has the turn and its die waits for a roll (a remote seat's roll event may apply).
  virtual bool AwaitsRoll(int seat) const = 0;
  /// The seat has the turn and its rolled value waits for a pawn choice (a move event may apply).
  virtual bool AwaitsMove(int seat) const = 0;
  /// The seat has the turn and nothing of it is still playing out here (no roll animating, no
  /// pawn walking), so a hand-over for it may apply.
  virtual bool AwaitsHandOver(int seat) const = 0;
  /// The rules core of the running match (null before the seats are known). Every rule the board,
  /// the table and the online side apply is asked of it.
  virtual core::Match* Rules() = 0;
  /// Whether a remote event with that code (50 roll, 51 move, 172 hand-over) naming that seat can
  /// be applied now; codes of other events are always ready.
  virtual bool ReadyFor(uint8_t code, int seat) const = 0;
  /// The server refused a match event this device raised: a roll asked for and never drawn must
  /// not leave the die spinning until the server's clock plays the turn.
  virtual void EventRefused(const std::string& message) {}
};

}  // namespace rules
