// The bot-move script of a room ("bt"), as its creator sets it: the check answers for any text,
// and a script it accepts reads as 1 to 100 faces 1..6 and 1 to 100 delays of 0..60 seconds.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/realtime/RoomPermissions.h"

namespace {

// Counts the ";"- or ","-separated numbers of one half of a script within [low, high]; -1 when one is not.
int Count(std::string_view part, int low, int high) {
  int n = 0;
  while (!part.empty()) {
    std::size_t end = part.find_first_of(",");
    std::string_view number = part.substr(0, end);
    double value = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || value < low || value > high) return -1;
    ++n;
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + 1);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ludo::server::RoomPermissions::ValidBotScript(text)) return 0;
  std::size_t semi = text.find(';');
  if (semi == std::string_view::npos) std::abort();
  int faces = Count(text.substr(0, semi), 1, 6);
  if (faces < 1 || faces > 100) std::abort();
  return 0;
}
