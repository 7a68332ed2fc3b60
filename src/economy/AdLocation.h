#pragma once

namespace economy {

/// The places in the game where the mediation front may be asked for an ad.
enum class AdLocation {
  GameStart = 0,
  GameOver = 1,
  LevelComplete = 2,
  Pause = 3,
  FacebookFriends = 4,
  GameFinishWindow = 5,
  StoreWindow = 6,
  GamePropertiesWindow = 7,
};

}  // namespace economy
