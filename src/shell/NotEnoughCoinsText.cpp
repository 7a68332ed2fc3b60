#include "shell/NotEnoughCoinsText.h"

#include <utility>

#include "accounts/MyPlayerData.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace shell {

std::string NotEnoughCoinsText::TextFor(bool inShop, int coins) {
  if (inShop) return "You do not have enough coins for this. Spin the fortune wheel or get coins in the Coins tab.";
  if (coins >= 0 && coins < kLowestStake)
    return "You need at least " + std::to_string(kLowestStake) + (kLowestStake == 1 ? " coin" : " coins") +
           " to play: spin the wheel or watch a video.";
  return "You do not have enough coins for this stake. Choose a lower stake.";
}

void NotEnoughCoinsText::OnEnable() {
  if (!text) return;
  // A table the server refused this device's seat at says why, once.
  auto& gm = state::GameManager::Instance();
  if (!gm.tableRefusal.empty()) {
    text->text = std::exchange(gm.tableRefusal, std::string());
    return;
  }
  const auto& profile = gm.myPlayerData;
  text->text = TextFor(shop && shop->activeInHierarchy(), profile ? profile->GetCoins() : -1);
}

}  // namespace shell
