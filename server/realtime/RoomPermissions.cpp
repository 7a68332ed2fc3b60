#include "server/realtime/RoomPermissions.h"

#include <string>

#include "core/Match.h"
#include "protocol/BotScript.h"
#include "server/referee/SeatTable.h"
#include "server/referee/TableTerms.h"

namespace ludo::server {

using protocol::ErrorCode;

namespace {

bool IntIn(const protocol::PropertyValue& v, std::int32_t low, std::int32_t high) {
  const auto* i = std::get_if<std::int32_t>(&v);
  return i != nullptr && *i >= low && *i <= high;
}

}  // namespace

bool RoomPermissions::ValidBotScript(std::string_view text) {
  return ludo::protocol::BotScript::Parse(text).has_value();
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
