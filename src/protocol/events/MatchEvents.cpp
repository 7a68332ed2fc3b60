#include "protocol/events/MatchEvents.h"

#include <array>
#include <charconv>
#include <string_view>

namespace ludo::protocol {

namespace {

/// The text of a content, or null when it carries none or an integer.
const std::string* TextOf(const MatchEventContent& content) { return std::get_if<std::string>(&content); }

/// An unsigned decimal with no sign and no leading zero, that fits an int.
std::optional<int> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

/// Exactly N parts of `text` between `separator`s.
template <size_t N>
std::optional<std::array<std::string_view, N>> Split(std::string_view text, char separator) {
  std::array<std::string_view, N> parts;
  size_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    const size_t stop = i + 1 < N ? text.find(separator, start) : text.size();
    if (stop == std::string_view::npos) return std::nullopt;
    parts[i] = text.substr(start, stop - start);
    start = stop + 1;
  }
  if (parts[N - 1].find(separator) != std::string_view::npos) return std::nullopt;
  return parts;
}

template <size_t N>
std::optional<std::array<int, N>> Decimals(const MatchEventContent& content) {
  const std::string* text = TextOf(content);
  if (!text) return std::nullopt;
  auto parts = Split<N>(*text, ';');
  if (!parts) return std::nullopt;
  std::array<int, N> values{};
  for (size_t i = 0; i < N; ++i) {
    auto v = Decimal((*parts)[i]);
    if (!v) return std::nullopt;
    values[i] = *v;
  }
  return values;
}

/// "before;after" split at the last ";", with a non-empty id after it.
std::optional<std::pair<std::string, std::string>> SplitAtLast(const MatchEventContent& content) {
  const std::string* text = TextOf(content);
  if (!text) return std::nullopt;
  const size_t cut = text->rfind(';');
  if (cut == std::string::npos || cut + 1 == text->size()) return std::nullopt;
  return std::make_pair(text->substr(0, cut), text->substr(cut + 1));
}

std::string Join(int a, int b) { return std::to_string(a) + ';' + std::to_string(b); }

}  // namespace

MatchEventContent DiceRollEvent::Format() const { return Join(value, seat); }

std::optional<DiceRollEvent> DiceRollEvent::Parse(const MatchEventContent& content) {
  auto v = Decimals<2>(content);
  if (!v) return std::nullopt;
  return DiceRollEvent{(*v)[0], (*v)[1]};
}

MatchEventContent PawnMoveEvent::Format() const { return Join(pawn, seat) + ';' + std::to_string(value); }

std::optional<PawnMoveEvent> PawnMoveEvent::Parse(const MatchEventContent& content) {
  auto v = Decimals<3>(content);
  if (!v) return std::nullopt;
  return PawnMoveEvent{(*v)[0], (*v)[1], (*v)[2]};
}

MatchEventContent PawnRemoveEvent::Format() const { return Join(pawn, seat); }

std::optional<PawnRemoveEvent> PawnRemoveEvent::Parse(const MatchEventContent& content) {
  auto v = Decimals<2>(content);
  if (!v) return std::nullopt;
  return PawnRemoveEvent{(*v)[0], (*v)[1]};
}

MatchEventContent NextPlayerTurnEvent::Format() const { return int32_t{seat}; }

std::optional<NextPlayerTurnEvent> NextPlayerTurnEvent::Parse(const MatchEventContent& content) {
  const auto* seat = std::get_if<int32_t>(&content);
  if (!seat || *seat < 0) return std::nullopt;
  return NextPlayerTurnEvent{*seat};
}

MatchEventContent ChatMessageEvent::Format() const { return message + ';' + senderId; }

std::optional<ChatMessageEvent> ChatMessageEvent::Parse(const MatchEventContent& content) {
  auto parts = SplitAtLast(content);
  if (!parts) return std::nullopt;
  return ChatMessageEvent{std::move(parts->first), std::move(parts->second)};
}

MatchEventContent ChatEmojiEvent::Format() const { return std::to_string(emoji) + ';' + senderId; }

std::optional<ChatEmojiEvent> ChatEmojiEvent::Parse(const MatchEventContent& content) {
  auto parts = SplitAtLast(content);
  if (!parts) return std::nullopt;
  auto emoji = Decimal(parts->first);
  if (!emoji) return std::nullopt;
  return ChatEmojiEvent{*emoji, std::move(parts->second)};
}

MatchEventContent AddFriendEvent::Format() const { return senderId + ';' + senderName + ';' + addresseeId; }

std::optional<AddFriendEvent> AddFriendEvent::Parse(const MatchEventContent& content) {
  const std::string* text = TextOf(content);
  if (!text) return std::nullopt;
  auto parts = Split<3>(*text, ';');
  if (!parts) return std::nullopt;
  return AddFriendEvent{std::string((*parts)[0]), std::string((*parts)[1]), std::string((*parts)[2])};
}

MatchEventContent FinishedGameEvent::Format() const { return playerId; }

std::optional<FinishedGameEvent> FinishedGameEvent::Parse(const MatchEventContent& content) {
  const std::string* text = TextOf(content);
  if (!text || text->empty()) return std::nullopt;
  return FinishedGameEvent{*text};
}

MatchEventContent ReadyToPlayEvent::Format() const { return int32_t{0}; }

std::optional<ReadyToPlayEvent> ReadyToPlayEvent::Parse(const MatchEventContent& content) {
  const auto* v = std::get_if<int32_t>(&content);
  if (!v || *v != 0) return std::nullopt;
  return ReadyToPlayEvent{};
}

MatchEventContent FriendControlEvent::Format() const { return int32_t{1}; }

std::optional<FriendControlEvent> FriendControlEvent::Parse(const MatchEventContent& content) {
  const auto* v = std::get_if<int32_t>(&content);
  if (!v || *v != 1) return std::nullopt;
  return FriendControlEvent{};
}

namespace {
template <class Event>
std::optional<Event> ParseEmpty(const MatchEventContent& content) {
  if (!std::holds_alternative<std::monostate>(content)) return std::nullopt;
  return Event{};
}
}  // namespace

MatchEventContent BeginPrivateGameEvent::Format() const { return std::monostate{}; }
std::optional<BeginPrivateGameEvent> BeginPrivateGameEvent::Parse(const MatchEventContent& content) {
  return ParseEmpty<BeginPrivateGameEvent>(content);
}

MatchEventContent StartWithBotsEvent::Format() const { return std::monostate{}; }
std::optional<StartWithBotsEvent> StartWithBotsEvent::Parse(const MatchEventContent& content) {
  return ParseEmpty<StartWithBotsEvent>(content);
}

MatchEventContent StartGameEvent::Format() const { return std::monostate{}; }
std::optional<StartGameEvent> StartGameEvent::Parse(const MatchEventContent& content) {
  return ParseEmpty<StartGameEvent>(content);
}

MatchEventContent BoardSceneStartedEvent::Format() const { return std::monostate{}; }

std::optional<BoardSceneStartedEvent> BoardSceneStartedEvent::Parse(const MatchEventContent& content) {
  return ParseEmpty<BoardSceneStartedEvent>(content);
}

MatchEventContent MatchUpStartedEvent::Format() const {
  return std::to_string(cueIndex) + '-' + std::to_string(cueTime);
}

std::optional<MatchUpStartedEvent> MatchUpStartedEvent::Parse(const MatchEventContent& content) {
  const std::string* text = TextOf(content);
  if (!text) return std::nullopt;
  auto parts = Split<2>(*text, '-');
  if (!parts) return std::nullopt;
  auto a = Decimal((*parts)[0]);
  auto b = Decimal((*parts)[1]);
  if (!a || !b) return std::nullopt;
  return MatchUpStartedEvent{*a, *b};
}

}  // namespace ludo::protocol
