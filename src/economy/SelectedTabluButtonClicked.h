#pragma once
#include <functional>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace economy {

/// One table button of the table selection screen: a seat count and a fee set in the layout.
/// Offline it starts the match against bots; online it records the table.
class SelectedTabluButtonClicked : public engine::Component {
 public:
  SelectedTabluButtonClicked(int tableNumber, int fee) : tableNumber(tableNumber), fee(fee) {}
  void startGame();

  int tableNumber = 2;
  int fee = 0;
  /// The not-enough-coins dialog of the menu.
  engine::GameObject* dialog = nullptr;
  /// Starts the offline match for `seats` and `fee` (set by the menu, which knows the board scene).
  std::function<void(int seats, int fee)> startOffline;
};

}  // namespace economy
