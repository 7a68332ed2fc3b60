#include "shell/NotEnoughCoinsText.h"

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
  const auto& profile = state::GameManager::Instance().myPlayerData;
  if (text) text->text = TextFor(shop && shop->activeInHierarchy(), profile ? profile->GetCoins() : -1);
}

}  // namespace shell
