#pragma once
#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace shell {

/// The text of the menu's one not-enough-coins dialog, chosen each time it opens by what the
/// player was paying for: a purchase in the shop, or a table's stake.
class NotEnoughCoinsText : public engine::Component {
 public:
  void OnEnable() override;
  /// `coins`: what the player holds, when known (-1: not known). With less than the lowest stake
  /// there is no lower stake to choose, so the text says how to get coins instead.
  static std::string TextFor(bool inShop, int coins = -1);
  /// The lowest stake a table has.
  static constexpr int kLowestStake = 1;

  engine::Text* text = nullptr;
  /// The shop's window: open means the coins were short for a purchase.
  engine::GameObject* shop = nullptr;
};

}  // namespace shell
