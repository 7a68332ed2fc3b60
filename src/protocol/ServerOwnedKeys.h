#pragma once
// The user-data keys only the server writes: coins, counters, bought packs, the wheel's clock, the
// open redemption and the initial-record mark. They stay in the user data, in the profile's
// formats, so every reader sees them as before; a client write naming one is refused whole.
#include <array>
#include <string_view>

namespace ludo::protocol {

inline constexpr std::array<std::string_view, 11> kServerOwnedKeys{"Coins",
                                                                   "TotalEarnings",
                                                                   "GamesPlayed",
                                                                   "TwoPlayerWins",
                                                                   "FourPlayerWins",
                                                                   "Chats",
                                                                   "Emoji",
                                                                   "FortuneWheelLastFreeTime",
                                                                   "activeWithDrawlID",
                                                                   "TitleFirstLogin",
                                                                   "VideoRewardsToday"};

inline bool IsServerOwnedKey(std::string_view key) {
  for (std::string_view k : kServerOwnedKeys)
    if (k == key) return true;
  return false;
}

}  // namespace ludo::protocol
