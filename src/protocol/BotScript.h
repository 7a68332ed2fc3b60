#pragma once
// The room's bot-move script (room property "bt"): the one reader and writer, for the room's
// creator, every device that joins, and the server that checks a new room's properties.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::protocol {

/// Text form: the dice values joined by ",", then ";", then the delays (seconds) joined by ",",
/// e.g. "3,6,1;2.5,1.75,3". Each list holds 1 to kMaxItems items; a value is a plain decimal
/// integer 1..6, a delay a plain decimal number (perhaps with an exponent; no sign, space or hex)
/// in 0..kMaxDelaySeconds.
struct BotScript {
  static constexpr std::size_t kMaxItems = 100;
  static constexpr double kMaxDelaySeconds = 60;

  std::vector<int> diceValues;
  std::vector<float> delays;

  /// The script of `text`, or nullopt when it is not exactly in the form above.
  static std::optional<BotScript> Parse(std::string_view text);
  /// The text form (delays with up to 7 significant digits).
  std::string ToText() const;
};

}  // namespace ludo::protocol
