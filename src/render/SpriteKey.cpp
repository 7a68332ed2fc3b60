/*
 * Splits a key at its first colon without copying: name is a view into the caller's characters,
 * which must outlive the result.
 */
#include "render/SpriteKey.h"

#include <charconv>

namespace render {

SpriteKey SpriteKey::Parse(std::string_view key) {
  SpriteKey parsed;
  auto colon = key.find(':');
  parsed.name = key.substr(0, colon);
  if (colon == std::string_view::npos) return parsed;
  auto digits = key.substr(colon + 1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Trailing characters, as in "6x", or a negative number leave param at -1.
  if (error == std::errc() && end == digits.data() + digits.size() && value >= 0) parsed.param = value;
  return parsed;
}

}  // namespace render
