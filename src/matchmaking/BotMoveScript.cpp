/*
 * Creates, writes and reads the script of dice values and delays that a room's bots play by. The
 * room's creator goes through generateBotMoves to get the text; a joining device passes that text
 * to extractBotMoves, which parses it and stores both lists in the shared GameManager. The text
 * form is the contract between them, so ToText and Parse must change together.
 */
#include "matchmaking/BotMoveScript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/Random.h"
#include "state/GameManager.h"

namespace matchmaking {

namespace {

// Keeps empty parts: "1,,2" gives three and an empty text gives one, so the number parsers get to
// see and refuse a missing item.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool ParseInt(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Requiring the end of the text refuses trailing characters such as the "x" in "3x".
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A plain decimal number, read as std::from_chars would (no leading space or '+', no hex). Written
// with strtof because not every standard library has from_chars for floating point; the game never
// changes the C locale, so the decimal point is '.'.
bool ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  size_t digits = s[0] == '-' ? 1 : 0;
  // strtof would skip leading spaces and accept '+', so the first character is checked here.
  // Letters pass, which lets "inf" and "nan" through; Parse refuses those with isfinite.
  if (digits >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[digits])) || s[digits] == '.' ||
                              std::isalpha(static_cast<unsigned char>(s[digits]))))
    return false;
  if (s.size() > digits + 1 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X')) return false;
  // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for a new one.
  errno = 0;
  char* end = nullptr;
  float value = std::strtof(s.c_str(), &end);
  if (errno == ERANGE || end != s.c_str() + s.size()) return false;
  out = value;
  return true;
}

}  // namespace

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
  auto lists = Split(text, ';');
  if (lists.size() != 2) return std::nullopt;
  BotMoveScript script;
  for (const auto& item : Split(lists[0], ',')) {
    int v = 0;
    if (!ParseInt(item, v) || v < 1 || v > 6) return std::nullopt;
    script.diceValues.push_back(v);
  }
  for (const auto& item : Split(lists[1], ',')) {
    float d = 0;
    if (!ParseFloat(item, d) || !std::isfinite(d) || d < 0) return std::nullopt;
    script.delays.push_back(d);
  }
  return script;
}

std::string BotMoveScript::ToText() const {
  std::string text;
  for (size_t i = 0; i < diceValues.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(diceValues[i]);
  }
  text += ';';
  for (size_t i = 0; i < delays.size(); ++i) {
    if (i) text += ',';
    char buf[32];
    // Values 3 and 6 with delays 1.5 and 2 give "3,6;1.5,2".
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(delays[i]));
    text += buf;
  }
  return text;
}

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
