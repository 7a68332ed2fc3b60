/*
 * Builds a bot's seat identity from its slot and random draws.
 */
#include "matchmaking/BotIdentity.h"

#include "engine/Random.h"

namespace matchmaking {

BotIdentity BotIdentity::Make(int slot, engine::Random& random, const std::vector<std::string>& avatars) {
  BotIdentity bot;
  bot.id = "_BOT" + std::to_string(slot);
  bot.name = "Guest" + std::to_string(random.RangeInclusive(100000, 999998));
  // Five avatars give an index from 0 to 3; a single avatar is used as it is.
  if (avatars.size() >= 2) bot.avatar = avatars[random.RangeInclusive(0, static_cast<int>(avatars.size()) - 2)];
  else if (!avatars.empty()) bot.avatar = avatars[0];
  return bot;
}

}  // namespace matchmaking
