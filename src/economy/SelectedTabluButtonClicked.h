#pragma once
#include <functional>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace economy {

/// One table button of the table choice against bots: a seat count and a fee set in the layout.
/// A fee of 0 is a practice match on this device (no coins); a fee of the table ladder is played
/// at the server's table of this player and bots, staked and paid by the server.
class SelectedTabluButtonClicked : public engine::Component {
 public:
  SelectedTabluButtonClicked(int tableNumber, int fee) : tableNumber(tableNumber), fee(fee) {}
  void startGame();

  int tableNumber = 2;
  int fee = 0;
  /// The not-enough-coins dialog of the menu.
  engine::GameObject* dialog = nullptr;
  /// Starts the practice match for `seats` (set by the menu, which knows the board scene).
  std::function<void(int seats)> startPractice;
  /// Opens the match-up screen, where the server's bots take their seats.
  std::function<void()> openMatchUp;
};

}  // namespace economy
