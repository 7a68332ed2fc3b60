#include "shell/NotEnoughCoinsText.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace shell {

std::string NotEnoughCoinsText::TextFor(bool inShop) {
  if (inShop) return "You do not have enough coins for this. Spin the fortune wheel or get coins in the Coins tab.";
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
  text->text = TextFor(shop && shop->activeInHierarchy());
}

}  // namespace shell
