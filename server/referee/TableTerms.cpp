#include "server/referee/TableTerms.h"

#include <charconv>
#include <string>
#include <string_view>

#include "protocol/TableList.h"

namespace ludo::server {

namespace tables = protocol::tables;
using protocol::ErrorCode;

namespace {

const protocol::PropertyValue* Prop(const protocol::Properties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

protocol::Error Refused(std::string what) {
  return protocol::Error{ErrorCode::InvalidRequest,
                         std::move(what) + "; a table is one of the game's (docs/PROTOCOL.md, \"Table terms\")"};
}

std::string LadderText() {
  std::string text;
  for (int s : tables::kStakeLadder) text += (text.empty() ? "" : ", ") + std::to_string(s);
  return text;
}

/// The number a text holds exactly as the game writes it (decimal digits, no sign, no leading
/// zero, no overflow); nothing otherwise.
std::optional<std::int64_t> Digits(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (std::to_string(value) != text) return std::nullopt;
  return value;
}

protocol::Result<TableTerms> PublicTable(const protocol::PropertyValue& value) {
  const std::string* key = std::get_if<std::string>(&value);
  if (key == nullptr) return Refused("the match key \"m\" is not a text");
  std::string_view rest = *key;
  TableTerms terms;
  terms.mode = -1;
  for (std::size_t i = 0; i < tables::kModeNames.size() && terms.mode < 0; ++i)
    if (rest.starts_with(tables::kModeNames[i])) {
      terms.mode = static_cast<int>(i);
      rest.remove_prefix(tables::kModeNames[i].size());
    }
  if (terms.mode < 0) return Refused("the match key \"" + *key + "\" starts with no mode (Classic, Master, Quick)");
  terms.tableType = -1;
  for (int type : {tables::kTwoPlayer, tables::kFourPlayer})
    if (rest.starts_with(tables::kTypeNames[type])) {
      terms.tableType = type;
      rest.remove_prefix(tables::kTypeNames[type].size());
      break;
    }
  if (terms.tableType < 0)
    return Refused("the match key \"" + *key + "\" names no public table (TwoPlayer, FourPlayer) after its mode");
  auto stake = Digits(rest);
  if (!stake || !tables::OnLadder(*stake))
    return Refused("the match key \"" + *key + "\" ends in no stake of the ladder (" + LadderText() + ")");
  terms.stake = *stake;
  terms.seatsToFill = tables::SeatsOf(terms.tableType);
  return terms;
}

protocol::Result<TableTerms> PrivateTable(const protocol::PropertyValue& stakeValue,
                                          const protocol::PropertyValue* modeValue) {
  const auto* stake = std::get_if<std::int32_t>(&stakeValue);
  if (stake == nullptr || !tables::OnLadder(*stake))
    return Refused("the private room's stake \"pc\" is no stake of the ladder (" + LadderText() + ")");
  TableTerms terms;
  terms.tableType = tables::kPrivate;
  terms.isPrivate = true;
  terms.stake = *stake;
  if (modeValue != nullptr) {
    const auto* mode = std::get_if<std::int32_t>(modeValue);
    if (mode == nullptr || *mode < 0 || *mode >= static_cast<int>(tables::kModeNames.size()))
      return Refused("the private room's mode \"md\" is none of 0 (Classic), 1 (Master), 2 (Quick)");
    terms.mode = *mode;
  }
  return terms;
}

}  // namespace

protocol::Result<std::optional<TableTerms>> ReadTerms(const protocol::Properties& props,
                                                      std::optional<int> maxPlayers) {
  const protocol::PropertyValue* key = Prop(props, "m");
  const protocol::PropertyValue* stake = Prop(props, "pc");
  if (key == nullptr && stake == nullptr) return std::optional<TableTerms>();
  if (key != nullptr && stake != nullptr)
    return Refused("a room is a public table (\"m\") or a private room (\"pc\"), not both");
  auto terms = key != nullptr ? PublicTable(*key) : PrivateTable(*stake, Prop(props, "md"));
  if (!terms) return terms.error();
  if (const protocol::PropertyValue* fp = Prop(props, "fp")) {
    const auto* seat = std::get_if<std::int32_t>(fp);
    if (seat == nullptr || *seat < 0 || *seat >= tables::kPrivateMaxSeats)
      return Refused("the first seat \"fp\" is none of 0 to 3");
    terms->firstSeat = *seat;
  }
  if (maxPlayers) {
    if (terms->isPrivate && (*maxPlayers < tables::kPrivateMinSeats || *maxPlayers > tables::kPrivateMaxSeats))
      return Refused("a private room has room for 2 to 4 players, not " + std::to_string(*maxPlayers));
    if (!terms->isPrivate && *maxPlayers != terms->seatsToFill)
      return Refused("the table of " + std::to_string(terms->seatsToFill) + " seats is made with room for " +
                     std::to_string(*maxPlayers) + " players");
  }
  return std::optional<TableTerms>(*terms);
}

std::optional<TableTerms> TermsOf(const protocol::Properties& props) {
  auto terms = ReadTerms(props);
  return terms ? *terms : std::nullopt;
}

}  // namespace ludo::server
