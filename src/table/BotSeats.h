#pragma once
#include <string>
#include <vector>

namespace engine {
class Random;
}
namespace state {
class GameManager;
}

namespace table {

/// Who a bot is: "_BOT" and the opponent slot, a "Guest" name with six digits, a stock avatar.
struct BotIdentityData {
  std::string id;
  std::string name;
  std::string avatar;
};

/// Makes bot identities and fills empty opponent slots with them.
class BotSeats {
 public:
  /// The bot of opponent slot `slot`: name "Guest" + 100000..999998, an avatar drawn from every
  /// entry of `avatars` but the last.
  static BotIdentityData MakeBot(int slot, engine::Random& random, const std::vector<std::string>& avatars);
  /// Puts a bot into every empty opponent slot 0 .. requiredPlayers-2 of the game state.
  static int FillEmptySlots(state::GameManager& gm, engine::Random& random, const std::vector<std::string>& avatars);
};

}  // namespace table
