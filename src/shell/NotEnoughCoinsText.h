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
  static std::string TextFor(bool inShop);

  engine::Text* text = nullptr;
  /// The shop's window: open means the coins were short for a purchase.
  engine::GameObject* shop = nullptr;
};

}  // namespace shell
