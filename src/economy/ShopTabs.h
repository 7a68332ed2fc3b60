#pragma once
#include <vector>

#include "accounts/StaticStrings.h"
#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace economy {

class ChangeStoreTabsColor;

/// The shop's three tabs (phrase packs, emoji packs, coins): shows one page at a time and paints
/// its tab. The coins tab is left out when `hideCoinsTab` is set.
class ShopTabs : public engine::Component {
 public:
  static constexpr int kPhrases = 0;
  static constexpr int kEmojis = 1;
  static constexpr int kCoins = 2;

  /// Applies `hideCoinsTab` and shows the opening tab.
  void Start() override;
  /// Shows page `index` (the coins page only while its tab is offered).
  void ShowTab(int index);
  /// The tab the shop opens on: coins, or phrase packs when the coins tab is hidden.
  int openingTab() const { return hideCoinsTab ? kPhrases : kCoins; }
  int selected() const { return current; }

  /// Page and tab button of each tab, in tab order.
  std::vector<engine::GameObject*> pages;
  std::vector<engine::GameObject*> tabButtons;
  ChangeStoreTabsColor* colors = nullptr;
  bool hideCoinsTab = state::StaticStrings::hideCoinsTabInShop;

 private:
  int current = -1;
};

}  // namespace economy
