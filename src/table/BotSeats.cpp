/*
 * Gives free opponent slots a generated guest, written at the same index of the id, name and
 * avatar lists.
 */
#include "table/BotSeats.h"

#include "engine/Random.h"
#include "state/GameManager.h"

namespace table {

BotIdentityData BotSeats::MakeBot(int slot, engine::Random& random, const std::vector<std::string>& avatars) {
  BotIdentityData bot;
  bot.id = std::string(state::PlayerObject::kBotMarker) + std::to_string(slot);
  bot.name = "Guest" + std::to_string(random.RangeInclusive(100000, 999998));
  // A single entry would make the range 0 to -1, so it is taken directly; an empty list leaves the
  // avatar empty.
  if (avatars.size() >= 2) {
    bot.avatar = avatars[random.RangeInclusive(0, static_cast<int>(avatars.size()) - 2)];
  } else if (!avatars.empty()) {
    bot.avatar = avatars[0];
  }
  return bot;
}

int BotSeats::FillEmptySlots(state::GameManager& gm, engine::Random& random, const std::vector<std::string>& avatars) {
  int added = 0;
  // Four required players give slots 0 to 2. Only the id list is bounds-checked, so the other two
  // must be as long.
  for (int slot = 0; slot <= gm.requiredPlayers - 2 && slot < static_cast<int>(gm.opponentsIDs.size()); ++slot) {
    if (!gm.opponentsIDs[slot].empty()) continue;
    BotIdentityData bot = MakeBot(slot, random, avatars);
    gm.opponentsIDs[slot] = bot.id;
    gm.opponentsNames[slot] = bot.name;
    gm.opponentsAvatars[slot] = bot.avatar;
    ++added;
  }
  return added;
}

}  // namespace table
