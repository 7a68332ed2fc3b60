#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Random;
}

namespace matchmaking {

/// The room's bot-move script (room property "bt"): 100 dice values and 100 delays that the room's
/// creator draws once, so that every device plays the bots of the room with the same rolls.
/// Text form: the values joined by ",", then ";", then the delays joined by ",".
struct BotMoveScript {
  static constexpr int kLength = 100;
  std::vector<int> diceValues;
  std::vector<float> delays;

  /// Draws a new script: values uniform in 1..6, delays uniform in
  /// [max(playerTime / 10, 1.5), playerTime * 0.125] seconds.
  static BotMoveScript Generate(engine::Random& random, float playerTime);
  /// Reads a script text (protocol::BotScript: the one format the server checks too); nullopt
  /// unless it is in that form.
  static std::optional<BotMoveScript> Parse(const std::string& text);
  /// The text form (delays in general format with up to 7 significant digits).
  std::string ToText() const;
};

/// The script as a new room's creator writes it (generateBotMoves).
std::string generateBotMoves(engine::Random& random, float playerTime);
/// Installs a joined room's script into the game state (GameManager botDiceValues and botDelays);
/// a malformed script is ignored and leaves them as they were. Returns whether it was taken.
bool extractBotMoves(const std::string& data);

}  // namespace matchmaking
