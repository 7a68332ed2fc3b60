#include "server/realtime/RoomPermissions.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/Match.h"
#include "server/referee/SeatTable.h"
#include "server/referee/TableTerms.h"

namespace ludo::server {

using protocol::ErrorCode;

namespace {

constexpr std::size_t kMaxScriptItems = 100;
constexpr double kMaxBotDelaySeconds = 60;

/// Calls item(text) for each ","-separated item; false at the first item it refuses or past max.
template <class Fn>
bool EachItem(std::string_view list, Fn item) {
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

bool RoomPermissions::ValidBotScript(std::string_view text) {
  std::size_t semi = text.find(';');
  if (semi == std::string_view::npos || text.find(';', semi + 1) != std::string_view::npos) return false;
  bool dice = EachItem(text.substr(0, semi), [](std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= 1 && v <= 6;
  });
  bool delays = EachItem(text.substr(semi + 1), [](std::string_view s) {
    // from_chars for floating point: the text must be a plain decimal number.
    std::string copy(s);
    char* end = nullptr;
    double d = copy.empty() ? -1 : std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(d) && d >= 0 && d <= kMaxBotDelaySeconds;
  });
  return dice && delays;
}

bool RoomPermissions::FixedAtCreation(std::string_view key) {
  return key == "m" || key == "pc" || key == "md" || key == "bt" || key == "fp";
}

protocol::Result<protocol::Done> RoomPermissions::CheckNewRoom(const protocol::Properties& props, int maxPlayers) {
  for (const auto& [key, value] : props) {
    bool ok = true;
    if (key == "bt") {
      const auto* text = std::get_if<std::string>(&value);
      ok = text != nullptr && ValidBotScript(*text);
    } else if (key == "fp") {
      ok = IntIn(value, 0, 3);
    } else if (key == "md") {
      ok = IntIn(value, 0, 2);
    }
    if (!ok)
      return protocol::MakeError(ErrorCode::InvalidRequest,
                                 "the room property \"" + key + "\" is not in its format (docs/PROTOCOL.md)");
  }
  // "m", "pc", "md" and "fp" are the table's terms: one of the game's tables, or none at all.
  if (auto terms = ReadTerms(props, maxPlayers); !terms) return terms.error();
  return protocol::Done{};
}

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
  bool onlyCloses = (!open || !*open) && (!visible || !*visible);
  if (onlyCloses && room.IsFull()) return FlagVerdict::Ignore;
  return FlagVerdict::Refuse;
}

protocol::Result<protocol::Done> RoomPermissions::CheckClose(const Room& room, std::optional<bool> open,
                                                             bool refereed) {
  if (!refereed || !open || *open || !room.isOpen()) return protocol::Done{};
  auto terms = TermsOf(room.props());
  if (!terms) return protocol::Done{};
  // The seats the match would get, by the rule that fixes them.
  std::vector<AdmittedPlayer> players(static_cast<std::size_t>(room.MemberCount()));
  const auto seats = FixSeats(players, *terms, [](int lo, int) { return lo; }).size();
  if (seats >= static_cast<std::size_t>(core::Match::kMinSeats)) return protocol::Done{};
  return protocol::MakeError(ErrorCode::WrongState,
                             "a match needs at least two players: this private room has " +
                                 std::to_string(room.MemberCount()) +
                                 " so far; it stays open, so share its code and start once a friend has joined");
}

}  // namespace ludo::server
