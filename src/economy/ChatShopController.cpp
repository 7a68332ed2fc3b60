#include "economy/ChatShopController.h"

#include "accounts/StaticStrings.h"
#include "coin_format/CoinFormat.h"
#include "economy/ShopPacks.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace economy {

void ChatShopController::fillData(int packIndex) {
  using state::StaticStrings;
  index = packIndex;
  price = ShopPacks::Price(ShopPackKind::Phrases, index);
  if (priceText) priceText->text = CoinFormat::Grouped(price);
  // The index must lie within both the name and the phrase table.
  const auto pack = static_cast<size_t>(index);
  if (chatName) chatName->text = std::string(StaticStrings::chatNames[pack]);
  const auto& phrases = StaticStrings::chatMessagesExtended[pack];
  for (size_t k = 0; k < bubbles.size(); ++k) {
    engine::GameObject* bubble = bubbles[k];
    if (!bubble) continue;
    // Bubbles beyond the pack's phrases are hidden: with four phrases, k = 4 and up.
    bool shown = k < phrases.size();
    bubble->SetActive(shown);
    if (shown && !bubble->children().empty())
      if (auto* label = bubble->children().front()->GetComponent<engine::Text>()) label->text = std::string(phrases[k]);
  }
  auto& profile = state::GameManager::Instance().myPlayerData;
  if (profile && ShopPacks::Owned(*profile, ShopPackKind::Phrases, index)) ShowOwned();
}

void ChatShopController::buyChat() {
  auto& profile = state::GameManager::Instance().myPlayerData;
  // Without a profile the purchase counts as too few coins, so the dialog opens and nothing is
  // sold.
  PackPurchase result = profile ? ShopPacks::Buy(*profile, ShopPackKind::Phrases, index) : PackPurchase::NotEnoughCoins;
  if (result == PackPurchase::NotEnoughCoins) {
    if (dialog) dialog->SetActive(true);
    return;
  }
  if (result != PackPurchase::NoSuchPack) ShowOwned();
}

void ChatShopController::ShowOwned() {
  if (button) button->interactable = false;
  if (buttonText) buttonText->text = "Owned";
}

}  // namespace economy
