#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace economy {

/// One entry of the emoji tab: entry i sells emoji pack i + 1, shown by its pictures, with its
/// price and buy button, which turns into "Owned" once the profile lists the entry.
class EmojiShopController : public engine::Component {
 public:
  /// Shows emoji entry `index`: price, the pictures of pack index + 1 and whether it is owned.
  void fillData(int index);
  /// The buy button: sells the pack for coins, or opens the not-enough-coins dialog.
  void buyEmoji();

  engine::Text* priceText = nullptr;
  /// The entry's title label ("Pack 2" and so on; emoji packs have no names).
  engine::Text* chatName = nullptr;
  engine::Button* button = nullptr;
  engine::Text* buttonText = nullptr;
  int price = 0;
  int index = 0;
  /// Holds the preview pictures (a row laid out by the screen).
  engine::GameObject* parent = nullptr;
  /// Size of one preview picture.
  engine::Vec2 previewSize{44, 44};
  /// Copied from "StaticGameVariablesContainer" when the entry is filled.
  std::vector<std::string> emojiSprites;
  int emojiPerPack = 0;
  int packsCount = 0;
  /// The menu's not-enough-coins dialog.
  engine::GameObject* dialog = nullptr;

 private:
  void ShowOwned();
};

}  // namespace economy
