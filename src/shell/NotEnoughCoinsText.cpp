/*
 * Refreshes the dialog's wording on every enable; a shop hidden by its parent counts as closed,
 * and a null shop gives the stake wording.
 */
#include "shell/NotEnoughCoinsText.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace shell {

std::string NotEnoughCoinsText::TextFor(bool inShop) {
  if (inShop) return "You do not have enough coins for this. Spin the fortune wheel or get coins in the Coins tab.";
  return "You do not have enough coins for this stake. Choose a lower stake.";
}

void NotEnoughCoinsText::OnEnable() {
  if (text) text->text = TextFor(shop && shop->activeInHierarchy());
}

}  // namespace shell
