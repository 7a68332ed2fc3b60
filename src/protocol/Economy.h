#pragma once
// The prices, rewards and grants of the coin economy: one table that the server charges and pays
// by and the game shows. The server decides every coin; the game only displays these.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludo::protocol::economy {

/// Coins a new account starts with: a guest or e-mail account, and a social account.
inline constexpr std::int64_t kInitialCoinsGuest = 2;
inline constexpr std::int64_t kInitialCoinsSocial = 5;
/// Coins for linking a guest account to a social identity (once per account, once per identity).
inline constexpr std::int64_t kLinkBonus = 5;

/// One sector of the fortune wheel, in wheel order.
struct WheelSector {
  std::int64_t reward;
  int weight;
};
inline constexpr std::array<WheelSector, 8> kWheelSectors{
    {{10, 250}, {50, 100}, {20, 200}, {100, 40}, {15, 220}, {30, 130}, {250, 10}, {25, 150}}};
/// Price of a paid spin and the wait between free spins.
inline constexpr std::int64_t kWheelTurnCost = 30;
inline constexpr std::int64_t kFreeSpinIntervalSeconds = 3600;

/// Prices of the phrase packs 0..5 and of the emoji shop entries 0..4.
inline constexpr std::array<std::int64_t, 6> kChatPrices{1000, 5000, 10000, 50000, 100000, 250000};
inline constexpr std::array<std::int64_t, 5> kEmojiPrices{1000, 5000, 10000, 50000, 100000};

/// A coin product of the store.
struct CoinProduct {
  std::string_view productId;
  std::int64_t coins;
};
inline constexpr std::array<CoinProduct, 6> kCoinProducts{{{"coin_100", 100},
                                                           {"coin_500", 500},
                                                           {"coin_1000", 1000},
                                                           {"coin_5000", 5000},
                                                           {"coin_25000", 25000},
                                                           {"coin_50000", 50000}}};
inline std::optional<std::int64_t> CoinsOfProduct(std::string_view productId) {
  for (const auto& p : kCoinProducts)
    if (p.productId == productId) return p.coins;
  return std::nullopt;
}

/// The one prize table: what a place at a table of seatCount seats pays, as a multiple of the
/// stake. 1 seat pays its place 1x (its own stake back); 2 seats pay the winner 2x and second
/// place nothing; 3 seats 2x and 1x; 4 seats 3x and 1x. Every other place pays nothing.
inline std::int64_t PrizeMultiple(int seatCount, int place) {
  if (seatCount < 1) return 0;
  if (place == 1) return seatCount == 1 ? 1 : seatCount >= 4 ? 3 : 2;
  if (place == 2) return seatCount >= 3 ? 1 : 0;
  return 0;
}
/// The coins a place pays at a table of seatCount seats that each staked `stake`.
inline std::int64_t Prize(int seatCount, int place, std::int64_t stake) {
  return stake > 0 ? stake * PrizeMultiple(seatCount, place) : 0;
}

/// The user-data value of the bought packs: ;'i' per pack.
inline bool PackOwned(std::string_view packs, int index) {
  std::string needle = "'" + std::to_string(index) + "'";
  return packs.find(needle) != std::string_view::npos;
}

}  // namespace ludo::protocol::economy
