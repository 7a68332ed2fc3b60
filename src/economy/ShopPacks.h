#pragma once

namespace accounts {
class MyPlayerData;
}

namespace economy {

/// The two kinds of pack the shop sells for coins.
enum class ShopPackKind { Phrases = 0, Emojis = 1 };

/// How a pack purchase ended.
enum class PackPurchase { Bought = 0, NotEnoughCoins = 1, AlreadyOwned = 2, NoSuchPack = 3 };

/// The rules of selling packs for coins: prices, ownership as the profile records it, and the
/// purchase itself (one server operation that charges the price and records the pack). Phrase pack i is entry i of
/// the phrase tab; emoji entry i is emoji pack i + 1 (pack 0 is free), recorded as i.
struct ShopPacks {
  /// Entries of a tab: 6 phrase packs, 5 emoji packs.
  static int Count(ShopPackKind kind);
  /// Price in coins of entry `index`, or -1 when there is no such entry.
  static int Price(ShopPackKind kind, int index);
  /// Whether the profile lists entry `index` of that kind.
  static bool Owned(const accounts::MyPlayerData& profile, ShopPackKind kind, int index);
  /// Sells entry `index` unless it is owned already or the coins do not cover the price; in
  /// those cases nothing is written.
  static PackPurchase Buy(accounts::MyPlayerData& profile, ShopPackKind kind, int index);
};

}  // namespace economy
