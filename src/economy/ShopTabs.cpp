/*
 * Switches the shop's pages; Start settles the coins button's visibility, then opens the first
 * page through ShowTab.
 */
#include "economy/ShopTabs.h"

#include "economy/ChangeStoreTabsColor.h"
#include "engine/GameObject.h"

namespace economy {

void ShopTabs::Start() {
  if (tabButtons.size() > kCoins && tabButtons[kCoins]) tabButtons[kCoins]->SetActive(!hideCoinsTab);
  ShowTab(openingTab());
}

void ShopTabs::ShowTab(int index) {
  // A refused index returns before current changes, so the page on show stays.
  if (index < 0 || index >= static_cast<int>(pages.size())) return;
  if (index == kCoins && hideCoinsTab) return;
  current = index;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->SetActive(static_cast<int>(i) == index);
  if (colors) colors->SetSelectectedTab(index);
}

}  // namespace economy
