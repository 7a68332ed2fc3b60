/*
 * Decides whether a client's properties or flags are acceptable for a room, without changing the
 * room. Properties for a new room are checked by key for type and range; later changes are judged
 * by key and by whether the actor is the master. No state is kept, so the caller must act on the
 * answer before the room changes.
 */
#include "server/realtime/RoomPermissions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ludo::server {

using protocol::ErrorCode;

namespace {

constexpr std::size_t kMaxScriptItems = 100;
constexpr double kMaxBotDelaySeconds = 60;

/// Calls item(text) for each ","-separated item; false at the first item it refuses or past max.
template <class Fn>
bool EachItem(std::string_view list, Fn item) {
  // An empty list still yields one empty item, as does a doubled or trailing comma, and both
  // callers refuse empty items. The count rises before the item is read, so the 101st fails
  // without being parsed.
  std::size_t count = 0, start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string_view part =
        list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (++count > kMaxScriptItems || !item(part)) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool IntIn(const protocol::PropertyValue& v, std::int32_t low, std::int32_t high) {
  const auto* i = std::get_if<std::int32_t>(&v);
  return i != nullptr && *i >= low && *i <= high;
}

}  // namespace

// "6,3;0.5" passes with two dice and one delay, since the lists need not be equally long. "6,3"
// lacks the semicolon, and "7;1" has a die out of range, so both fail.
bool RoomPermissions::ValidBotScript(std::string_view text) {
  std::size_t semi = text.find(';');
  if (semi == std::string_view::npos || text.find(';', semi + 1) != std::string_view::npos) return false;
  bool dice = EachItem(text.substr(0, semi), [](std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The parse must end at the item's last character; otherwise "3x" would pass as 3.
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= 1 && v <= 6;
  });
  bool delays = EachItem(text.substr(semi + 1), [](std::string_view s) {
    // from_chars for floating point: the text must be a plain decimal number.
    std::string copy(s);
    // strtod needs a terminated text, hence the copy, and it also accepts "nan" and "inf", which
    // isfinite then turns away.
    char* end = nullptr;
    double d = copy.empty() ? -1 : std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(d) && d >= 0 && d <= kMaxBotDelaySeconds;
  });
  return dice && delays;
}

bool RoomPermissions::FixedAtCreation(std::string_view key) {
  return key == "m" || key == "pc" || key == "md" || key == "bt" || key == "fp";
}

// Keys without a rule here pass with any value, and an empty set passes too. The first bad
// property ends the check.
protocol::Result<protocol::Done> RoomPermissions::CheckNewRoom(const protocol::Properties& props) {
  for (const auto& [key, value] : props) {
    bool ok = true;
    if (key == "bt") {
      const auto* text = std::get_if<std::string>(&value);
      ok = text != nullptr && ValidBotScript(*text);
    } else if (key == "fp") {
      ok = IntIn(value, 0, 3);
    } else if (key == "md") {
      ok = IntIn(value, 0, 2);
    } else if (key == "pc") {
      ok = IntIn(value, 0, INT32_MAX);
    } else if (key == "m") {
      ok = std::holds_alternative<std::string>(value);
    }
    if (!ok)
      return protocol::MakeError(ErrorCode::InvalidRequest,
                                 "the room property \"" + key + "\" is not in its format (docs/PROTOCOL.md)");
  }
  return protocol::Done{};
}

// The fixed keys are tested first, so even the master is refused them, and one such key rejects
// the whole request.
protocol::Result<protocol::Done> RoomPermissions::CheckProps(const Room& room, int actor,
                                                             const protocol::Properties& props) {
  for (const auto& [key, value] : props)
    if (FixedAtCreation(key))
      return protocol::MakeError(ErrorCode::Forbidden,
                                 "the room property \"" + key + "\" is fixed when the room is created");
  if (room.master() != actor)
    return protocol::MakeError(ErrorCode::Forbidden, "only the room's master changes its properties");
  return protocol::Done{};
}

RoomPermissions::FlagVerdict RoomPermissions::CheckFlags(const Room& room, int actor, std::optional<bool> open,
                                                         std::optional<bool> visible) {
  if (room.master() == actor) return FlagVerdict::Apply;
  // An absent flag counts as closing nothing and opening nothing. From a non-master in a full
  // room, open=false is ignored but open=true is refused; with a seat still free, open=false is
  // refused as well.
  bool onlyCloses = (!open || !*open) && (!visible || !*visible);
  if (onlyCloses && room.IsFull()) return FlagVerdict::Ignore;
  return FlagVerdict::Refuse;
}

}  // namespace ludo::server
