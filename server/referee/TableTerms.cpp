/*
 * Reads a room's match terms from its properties, along one of two paths. A key "m" decides alone:
 * it is cut from the left into mode, table type and stake, and a part that does not read rejects
 * the room. Without "m", the integer "pc" marks a private room.
 */
#include "server/referee/TableTerms.h"

#include <array>
#include <charconv>
#include <string_view>

namespace ludo::server {

namespace {

constexpr std::array<std::string_view, 3> kModes = {"Classic", "Master", "Quick"};
constexpr std::array<std::string_view, 3> kTypes = {"TwoPlayer", "FourPlayer", "Private"};

// Null both when the key is absent and when its value is not a 32-bit integer.
const std::int32_t* IntProp(const protocol::Properties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
}

}  // namespace

std::optional<TableTerms> TermsOf(const protocol::Properties& props) {
  TableTerms terms;
  if (const std::int32_t* fp = IntProp(props, "fp")) terms.firstSeat = *fp;
  auto key = props.find("m");
  if (key != props.end()) {
    const std::string* text = std::get_if<std::string>(&key->second);
    if (text == nullptr) return std::nullopt;
    // "ClassicTwoPlayer100" leaves "TwoPlayer100" after the mode and "100" after the table type:
    // mode 0, type 0, stake 100, two seats.
    std::string_view rest = *text;
    terms.mode = -1;
    for (std::size_t i = 0; i < kModes.size(); ++i)
      if (rest.starts_with(kModes[i])) {
        terms.mode = static_cast<int>(i);
        rest.remove_prefix(kModes[i].size());
      }
    terms.tableType = -1;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
      if (rest.starts_with(kTypes[i])) {
        terms.tableType = static_cast<int>(i);
        rest.remove_prefix(kTypes[i].size());
        break;
      }
    if (terms.mode < 0 || terms.tableType < 0 || rest.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), terms.stake);
    // The number must use up the whole rest: "100x" stops early, and an overflow sets ec.
    if (ec != std::errc() || end != rest.data() + rest.size() || terms.stake < 0) return std::nullopt;
    terms.isPrivate = terms.tableType == 2;
    terms.seatsToFill = terms.tableType == 1 ? 4 : terms.tableType == 0 ? 2 : 0;
    return terms;
  }
  const std::int32_t* pc = IntProp(props, "pc");
  if (pc == nullptr) return std::nullopt;
  terms.tableType = 2;
  terms.isPrivate = true;
  terms.stake = *pc;
  // A missing or out-of-range "md" keeps mode 0.
  if (const std::int32_t* md = IntProp(props, "md"); md != nullptr && *md >= 0 && *md <= 2) terms.mode = *md;
  return terms;
}

}  // namespace ludo::server
