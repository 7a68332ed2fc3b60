#pragma once
// The one rule for player names, checked by the server wherever a name is stored and by the game
// before it sends one: event and invitation payloads join fields with ";", so a name must not
// carry it (nor control characters, which break the one-line texts).
#include <string>
#include <string_view>

namespace ludo::protocol {

/// Empty when the name may be used; otherwise what is wrong with it and what to do.
inline std::string NameProblem(std::string_view name) {
  for (unsigned char c : name) {
    if (c == ';') return "A name cannot contain \";\". Choose a name without it.";
    if (c < 0x20 || c == 0x7F) return "A name cannot contain control characters. Choose another name.";
  }
  return {};
}

}  // namespace ludo::protocol
