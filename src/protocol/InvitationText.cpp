#include "protocol/InvitationText.h"

#include <charconv>
#include <vector>

namespace ludo::protocol {

namespace {

/// The first four ";"-separated fields, when the text has four with the prefix first and a room.
std::optional<std::vector<std::string_view>> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; fields.size() < 4;) {
    const std::size_t cut = text.find(';', start);
    fields.push_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  if (fields.size() < 4 || fields[0] != InvitationText::kPrefix || fields[3].empty()) return std::nullopt;
  return fields;
}

}  // namespace

std::optional<std::string> InvitationText::RoomOf(std::string_view text) {
  auto fields = Fields(text);
  if (!fields) return std::nullopt;
  return std::string((*fields)[3]);
}

std::optional<InvitationText> InvitationText::Parse(std::string_view text) {
  auto read = Fields(text);
  if (!read) return std::nullopt;
  const std::vector<std::string_view>& fields = *read;
  InvitationText invitation;
  const std::string_view stake = fields[2];
  auto [end, ec] = std::from_chars(stake.data(), stake.data() + stake.size(), invitation.stake);
  if (stake.empty() || ec != std::errc() || end != stake.data() + stake.size() || invitation.stake < 0 ||
      invitation.stake > kMaxStake)
    return std::nullopt;
  invitation.name = std::string(fields[1]);
  invitation.room = std::string(fields[3]);
  return invitation;
}

std::string InvitationText::ToText() const {
  std::string clean;
  clean.reserve(name.size());
  for (char c : name)
    if (c != ';') clean += c;
  return std::string(kPrefix) + ';' + clean + ';' + std::to_string(stake) + ';' + room;
}

}  // namespace ludo::protocol
