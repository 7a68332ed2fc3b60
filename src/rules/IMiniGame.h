#pragma once

namespace rules {

/// How the table controller drives a board: give the local seat its turn, mark the turn handed on,
/// (an unsupported shot check), and start a bot's turn.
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
};

}  // namespace rules
