#include "protocol/BotScript.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ludo::protocol {

namespace {

/// Calls item(text) for each ","-separated item; false at the first item it refuses or past the
/// most a list may hold.
template <class Fn>
bool EachItem(std::string_view list, Fn item) {
  std::size_t count = 0, start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string_view part =
        list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (++count > BotScript::kMaxItems || !item(part)) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

/// A plain decimal number: digits with at most one '.' (at least one digit), then perhaps an
/// exponent ("e" or "E", a sign, digits). What strtod reads besides (spaces, a leading sign, hex,
/// "inf", "nan") is refused before it is read.
bool PlainDecimal(std::string_view s) {
  std::size_t i = 0;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

std::optional<BotScript> BotScript::Parse(std::string_view text) {
  const std::size_t semi = text.find(';');
  if (semi == std::string_view::npos || text.find(';', semi + 1) != std::string_view::npos) return std::nullopt;
  BotScript script;
  const bool dice = EachItem(text.substr(0, semi), [&](std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 1 || v > 6) return false;
    script.diceValues.push_back(v);
    return true;
  });
  if (!dice) return std::nullopt;
  const bool delays = EachItem(text.substr(semi + 1), [&](std::string_view s) {
    if (!PlainDecimal(s)) return false;
    const std::string copy(s);  // strtod needs the terminating NUL; the game never changes the C locale
    char* end = nullptr;
    const double d = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(d) || d < 0 || d > kMaxDelaySeconds) return false;
    script.delays.push_back(static_cast<float>(d));
    return true;
  });
  if (!delays) return std::nullopt;
  return script;
}

std::string BotScript::ToText() const {
  std::string text;
  for (std::size_t i = 0; i < diceValues.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(diceValues[i]);
  }
  text += ';';
  for (std::size_t i = 0; i < delays.size(); ++i) {
    if (i) text += ',';
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(delays[i]));
    text += buf;
  }
  return text;
}

}  // namespace ludo::protocol
