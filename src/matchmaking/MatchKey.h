#pragma once
#include <string>

#include "state/MyGameMode.h"
#include "state/MyGameType.h"

namespace matchmaking {

/// The room property "m" that random matchmaking filters on: the mode's name, the type's name and
/// the stake in decimal, joined with nothing between (ClassicTwoPlayer100).
inline std::string MatchKey(state::MyGameMode mode, state::MyGameType type, int stake) {
  return std::string(state::ToString(mode)) + state::ToString(type) + std::to_string(stake);
}

/// Room property keys (the only definition of their names).
inline constexpr const char* kMatchKeyProperty = "m";
inline constexpr const char* kStakeProperty = "pc";
/// Rule mode of a private room (a MyGameMode value), so that a player joining by code plays the
/// creator's rules rather than whatever mode was last picked on the joiner's own screen.
inline constexpr const char* kModeProperty = "md";
inline constexpr const char* kBotScriptProperty = "bt";
inline constexpr const char* kFirstPlayerProperty = "fp";

}  // namespace matchmaking
