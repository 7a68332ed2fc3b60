#pragma once
#include <vector>

#include "engine/Component.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace economy {

/// One entry of the phrase tab: a pack's title, price, six preview bubbles and its buy button,
/// which turns into "Owned" once the profile lists the pack.
class ChatShopController : public engine::Component {
 public:
  /// Shows phrase pack `index`: price, title, preview and whether it is owned.
  void fillData(int index);
  /// The buy button: sells the pack for coins, or opens the not-enough-coins dialog.
  void buyChat();

  engine::Text* priceText = nullptr;
  engine::Text* chatName = nullptr;
  engine::Button* button = nullptr;
  engine::Text* buttonText = nullptr;
  int price = 0;
  int index = 0;
  /// The preview bubbles; each shows its phrase in the label of its first child.
  std::vector<engine::GameObject*> bubbles;
  /// The menu's not-enough-coins dialog.
  engine::GameObject* dialog = nullptr;

 private:
  void ShowOwned();
};

}  // namespace economy
