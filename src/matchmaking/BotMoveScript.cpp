#include "matchmaking/BotMoveScript.h"

#include <algorithm>
#include <utility>

#include "engine/Random.h"
#include "protocol/BotScript.h"
#include "state/GameManager.h"

namespace matchmaking {

BotMoveScript BotMoveScript::Generate(engine::Random& random, float playerTime) {
  BotMoveScript script;
  float low = std::max(playerTime / 10.0f, 1.5f);
  // Keeps the range from turning inside out for short turns: a playerTime of 10 gives low 1.5 and
  // 1.25 for the other end, so high is raised to 1.5. A playerTime of 20 gives 2.0 to 2.5.
  float high = std::max(low, playerTime * 0.125f);
  for (int i = 0; i < kLength; ++i) script.diceValues.push_back(random.RangeInclusive(1, 6));
  for (int i = 0; i < kLength; ++i) script.delays.push_back(random.RangeFloat(low, high));
  return script;
}

std::optional<BotMoveScript> BotMoveScript::Parse(const std::string& text) {
  auto read = ludo::protocol::BotScript::Parse(text);
  if (!read) return std::nullopt;
  BotMoveScript script;
  script.diceValues = std::move(read->diceValues);
  script.delays = std::move(read->delays);
  return script;
}

std::string BotMoveScript::ToText() const { return ludo::protocol::BotScript{diceValues, delays}.ToText(); }

std::string generateBotMoves(engine::Random& random, float playerTime) {
  return BotMoveScript::Generate(random, playerTime).ToText();
}

bool extractBotMoves(const std::string& data) {
  // Parsed completely before the game state is touched, so a bad text cannot leave half a script
  // there.
  auto script = BotMoveScript::Parse(data);
  if (!script) return false;
  auto& gm = state::GameManager::Instance();
  gm.botDiceValues = std::move(script->diceValues);
  gm.botDelays = std::move(script->delays);
  return true;
}

}  // namespace matchmaking
