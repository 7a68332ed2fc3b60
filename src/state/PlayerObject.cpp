/*
 * Builds a player's seat for a match and obtains the profile record behind it. Create gives a bot
 * a random record at once; for anyone else getPlayerDataRequest asks the backend, so data may be
 * filled in after Create has returned, or not at all if the request fails.
 */
#include "state/PlayerObject.h"

#include "engine/Log.h"
#include "engine/Random.h"

namespace state {

std::shared_ptr<PlayerObject> PlayerObject::Create(std::string name, std::string id, std::string avatar,
                                                   engine::Random& random, services::ProfileBackend* backend) {
  // A shared_ptr must own the seat before getPlayerDataRequest runs: without an owner
  // weak_from_this yields an empty pointer and the answer would be dropped.
  std::shared_ptr<PlayerObject> seat(new PlayerObject());
  seat->name = std::move(name);
  seat->id = std::move(id);
  seat->avatar = std::move(avatar);
  seat->isActive = true;
  // The marker counts anywhere in the id, not just at its start.
  if (seat->id.find(kBotMarker) != std::string::npos) {
    seat->isBot = true;
    seat->data = std::make_shared<accounts::MyPlayerData>(MakeBotRecord(random), false);
  } else {
    seat->isBot = false;
    seat->getPlayerDataRequest(seat->id, backend);
  }
  return seat;
}

void PlayerObject::getPlayerDataRequest(const std::string& playerId, services::ProfileBackend* backend) {
  if (!backend) return;
  // The answer may come after the match (and this seat) is gone.
  std::weak_ptr<PlayerObject> self = weak_from_this();
  backend->GetUserData(
      playerId,
      [self](const services::UserData& record) {
        // The record is copied, so the seat's data does not depend on how long the backend keeps
        // its own.
        if (auto seat = self.lock())
          seat->data = std::make_shared<accounts::MyPlayerData>(std::make_shared<services::UserData>(record), false);
      },
      [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
}

std::shared_ptr<services::UserData> PlayerObject::MakeBotRecord(engine::Random& random) {
  using accounts::MyPlayerData;
  // The ranges keep the record plausible: wins total at most 249 + 249 = 498, below the minimum of
  // 500 games played. Coins are multiples of 100, from 100 to 999900.
  auto record = std::make_shared<services::UserData>();
  // Drawn in this order so that one seed gives one record.
  (*record)[MyPlayerData::GamesPlayedKey] = std::to_string(random.RangeInclusive(500, 999));
  (*record)[MyPlayerData::TwoPlayerWinsKey] = std::to_string(random.RangeInclusive(1, 249));
  (*record)[MyPlayerData::FourPlayerWinsKey] = std::to_string(random.RangeInclusive(1, 249));
  (*record)[MyPlayerData::TotalEarningsKey] = std::to_string(100 * random.RangeInclusive(10000, 49999));
  (*record)[MyPlayerData::CoinsKey] = std::to_string(100 * random.RangeInclusive(1, 9999));
  return record;
}

}  // namespace state
