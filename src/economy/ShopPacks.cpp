#include "economy/ShopPacks.h"

#include "accounts/MyPlayerData.h"
#include "accounts/ProfileWriter.h"
#include "accounts/StaticStrings.h"
#include "social/ChatCatalogue.h"

namespace economy {

using state::StaticStrings;

int ShopPacks::Count(ShopPackKind kind) {
  return static_cast<int>(kind == ShopPackKind::Phrases ? StaticStrings::chatPrices.size()
                                                        : StaticStrings::emojisPrices.size());
}

int ShopPacks::Price(ShopPackKind kind, int index) {
  if (index < 0 || index >= Count(kind)) return -1;
  auto i = static_cast<size_t>(index);
  return kind == ShopPackKind::Phrases ? StaticStrings::chatPrices[i] : StaticStrings::emojisPrices[i];
}

bool ShopPacks::Owned(const accounts::MyPlayerData& profile, ShopPackKind kind, int index) {
  // The same test the table's chat makes, so what the shop calls owned is what the chat offers.
  const std::string owned = kind == ShopPackKind::Phrases ? profile.GetChats() : profile.GetEmoji();
  return !owned.empty() && social::ChatCatalogue::Lists(owned, index);
}

PackPurchase ShopPacks::Buy(accounts::MyPlayerData& profile, ShopPackKind kind, int index) {
  int price = Price(kind, index);
  if (price < 0) return PackPurchase::NoSuchPack;
  // A pack is sold once: a second sale would take the coins and add nothing to the chat.
  if (Owned(profile, kind, index)) return PackPurchase::AlreadyOwned;
  if (profile.GetCoins() < price) return PackPurchase::NotEnoughCoins;
  // One server operation charges the price and records the pack together.
  accounts::ProfileWriter writer(profile);
  if (kind == ShopPackKind::Phrases)
    writer.updateBoughtChats(index, price);
  else
    writer.UpdateBoughtEmojis(index, price);
  return PackPurchase::Bought;
}

}  // namespace economy
