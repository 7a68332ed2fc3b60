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

/// The table a match key names (its mode, type and stake), or false for a text that is no match key.
inline bool ParseMatchKey(const std::string& key, state::MyGameMode& mode, state::MyGameType& type, int& stake) {
  for (auto m : {state::MyGameMode::Classic, state::MyGameMode::Master, state::MyGameMode::Quick}) {
    for (auto t : {state::MyGameType::TwoPlayer, state::MyGameType::FourPlayer, state::MyGameType::Private}) {
      const std::string prefix = std::string(state::ToString(m)) + state::ToString(t);
      if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
      int value = 0;
      for (size_t i = prefix.size(); i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9' || value > 100000000) return false;
        value = value * 10 + (key[i] - '0');
      }
      mode = m;
      type = t;
      stake = value;
      return true;
    }
  }
  return false;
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
