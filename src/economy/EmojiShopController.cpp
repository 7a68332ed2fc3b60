#include "economy/EmojiShopController.h"

#include "coin_format/CoinFormat.h"
#include "economy/ShopPacks.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace economy {

void EmojiShopController::fillData(int entry) {
  const auto& tables = state::StaticGameVariablesController::Tables(engine());
  emojiSprites = tables.emoji;
  emojiPerPack = tables.emojiPerPack;
  packsCount = tables.packsCount;
  index = entry;
  price = ShopPacks::Price(ShopPackKind::Emojis, index);
  if (priceText) priceText->text = CoinFormat::Grouped(price);
  if (chatName) chatName->text = "Pack " + std::to_string(index + 1);
  if (parent) {
    for (int j = 0; j < emojiPerPack; ++j) {
      // Entry 0 starts one full pack into the sprites: with 10 per pack it shows sprites 10 to 19,
      // and entry 1 shows 20 to 29.
      auto k = static_cast<size_t>((index + 1) * emojiPerPack + j);
      // A short last pack shows just the pictures it has.
      if (k >= emojiSprites.size()) break;
      engine::GameObject* picture = engine().CreateObject("EmojiPreview" + std::to_string(k), parent);
      picture->transform.size = previewSize;
      picture->AddComponent<engine::Image>()->sprite = emojiSprites[k];
    }
  }
  auto& profile = state::GameManager::Instance().myPlayerData;
  if (profile && ShopPacks::Owned(*profile, ShopPackKind::Emojis, index)) ShowOwned();
}

void EmojiShopController::buyEmoji() {
  auto& profile = state::GameManager::Instance().myPlayerData;
  // No profile is handled as too few coins: the dialog opens.
  PackPurchase result = profile ? ShopPacks::Buy(*profile, ShopPackKind::Emojis, index) : PackPurchase::NotEnoughCoins;
  if (result == PackPurchase::NotEnoughCoins) {
    if (dialog) dialog->SetActive(true);
    return;
  }
  if (result != PackPurchase::NoSuchPack) ShowOwned();
}

void EmojiShopController::ShowOwned() {
  if (button) button->interactable = false;
  if (buttonText) buttonText->text = "Owned";
}

}  // namespace economy
