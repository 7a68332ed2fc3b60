#pragma once
#include <string>
#include <vector>

namespace engine {
class Random;
}

namespace matchmaking {

/// A bot seat as the room shows it: id "_BOT" + slot, a guest-like name and a stock avatar.
struct BotIdentity {
  std::string id;
  std::string name;
  std::string avatar;
  /// Draws the bot for opponent slot `slot`: name "Guest" + 100000..999998, avatar from the first
  /// to the second-to-last entry of `avatars` (the last is never given to a bot).
  static BotIdentity Make(int slot, engine::Random& random, const std::vector<std::string>& avatars);
};

}  // namespace matchmaking
