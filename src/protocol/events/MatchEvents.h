#pragma once
// The match events between the devices of a room: one type per event code, each with its one
// format (to the content the realtime service carries) and its one parse (which refuses anything
// but that exact form). The wire texts are the game's: small payloads of decimal integers and ids
// joined by ";" (the dice value 4 of seat 2 travels as "4;2").
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ludo::protocol {

/// An event's content as the realtime seam carries it: none, a 32-bit integer, or a text.
using MatchEventContent = std::variant<std::monostate, int32_t, std::string>;

/// 50: a seat rolled. Text "value;seat".
struct DiceRollEvent {
  static constexpr uint8_t kCode = 50;
  int value = 0;
  int seat = 0;
  MatchEventContent Format() const;
  static std::optional<DiceRollEvent> Parse(const MatchEventContent& content);
};

/// 51: a seat moved a pawn with its roll (the value as rolled, also for a joint). Text
/// "pawn;seat;value".
struct PawnMoveEvent {
  static constexpr uint8_t kCode = 51;
  int pawn = 0;
  int seat = 0;
  int value = 0;
  MatchEventContent Format() const;
  static std::optional<PawnMoveEvent> Parse(const MatchEventContent& content);
};

/// 52: a pawn goes back to its base. Text "pawn;seat". Nothing sends it; receivers still apply it.
struct PawnRemoveEvent {
  static constexpr uint8_t kCode = 52;
  int pawn = 0;
  int seat = 0;
  MatchEventContent Format() const;
  static std::optional<PawnRemoveEvent> Parse(const MatchEventContent& content);
};

/// 171: the private room's creator starts the match with the friends who came. No content.
struct BeginPrivateGameEvent {
  static constexpr uint8_t kCode = 171;
  MatchEventContent Format() const;
  static std::optional<BeginPrivateGameEvent> Parse(const MatchEventContent& content);
};

/// 172: the seat's turn ends. Integer: the seat.
struct NextPlayerTurnEvent {
  static constexpr uint8_t kCode = 172;
  int seat = 0;
  MatchEventContent Format() const;
  static std::optional<NextPlayerTurnEvent> Parse(const MatchEventContent& content);
};

/// 173: the random table's master fills the empty seats with bots. No content.
struct StartWithBotsEvent {
  static constexpr uint8_t kCode = 173;
  MatchEventContent Format() const;
  static std::optional<StartWithBotsEvent> Parse(const MatchEventContent& content);
};

/// 174: the random table's master starts the match. No content.
struct StartGameEvent {
  static constexpr uint8_t kCode = 174;
  MatchEventContent Format() const;
  static std::optional<StartGameEvent> Parse(const MatchEventContent& content);
};

/// 175: a chat phrase. Text "message;senderId"; the phrase may hold ";" itself, the sender's id
/// follows the last one.
struct ChatMessageEvent {
  static constexpr uint8_t kCode = 175;
  std::string message;
  std::string senderId;
  MatchEventContent Format() const;
  static std::optional<ChatMessageEvent> Parse(const MatchEventContent& content);
};

/// 176: a chat emoji. Text "emoji;senderId", the emoji's position in the emoji list.
struct ChatEmojiEvent {
  static constexpr uint8_t kCode = 176;
  int emoji = 0;
  std::string senderId;
  MatchEventContent Format() const;
  static std::optional<ChatEmojiEvent> Parse(const MatchEventContent& content);
};

/// 177: the sender added the addressee as a friend. Text "senderId;senderName;addresseeId"; a
/// name holding ";" gives more than three parts and does not parse.
struct AddFriendEvent {
  static constexpr uint8_t kCode = 177;
  std::string senderId;
  std::string senderName;
  std::string addresseeId;
  MatchEventContent Format() const;
  static std::optional<AddFriendEvent> Parse(const MatchEventContent& content);
};

/// 178: the player with that id takes the next place. Text: the id.
struct FinishedGameEvent {
  static constexpr uint8_t kCode = 178;
  std::string playerId;
  MatchEventContent Format() const;
  static std::optional<FinishedGameEvent> Parse(const MatchEventContent& content);
};

/// 179: the sender's board scene is ready. Integer 0.
struct ReadyToPlayEvent {
  static constexpr uint8_t kCode = 179;
  MatchEventContent Format() const;
  static std::optional<ReadyToPlayEvent> Parse(const MatchEventContent& content);
};

/// 192: the friend-request control was used. Integer 1; no device acts on it.
struct FriendControlEvent {
  static constexpr uint8_t kCode = 192;
  MatchEventContent Format() const;
  static std::optional<FriendControlEvent> Parse(const MatchEventContent& content);
};

/// 198: the room creator's board scene started. No content; no device acts on it.
struct BoardSceneStartedEvent {
  static constexpr uint8_t kCode = 198;
  MatchEventContent Format() const;
  static std::optional<BoardSceneStartedEvent> Parse(const MatchEventContent& content);
};

/// 199: the match-up screen started the match. Text "cueIndex-cueTime" (both 0 in this game); no
/// device acts on it.
struct MatchUpStartedEvent {
  static constexpr uint8_t kCode = 199;
  int cueIndex = 0;
  int cueTime = 0;
  MatchEventContent Format() const;
  static std::optional<MatchUpStartedEvent> Parse(const MatchEventContent& content);
};

/// The events of a turn (a roll, a move, a pawn sent home, a hand-over): they change the board,
/// so a board applies them in order and only when it is ready for them.
constexpr bool IsTurnEvent(int code) {
  return code == DiceRollEvent::kCode || code == PawnMoveEvent::kCode || code == PawnRemoveEvent::kCode ||
         code == NextPlayerTurnEvent::kCode;
}

}  // namespace ludo::protocol
