// The match events: each formats to its exact wire text and parses back; anything else is refused.
#include <gtest/gtest.h>

#include "protocol/events/MatchEvents.h"

namespace ludo::protocol {
namespace {

using C = MatchEventContent;

// Pins the exact content of each match event, since both ends of a match must agree on it to the
// character. Format turns an event's fields into an integer, a text joined with ";" or no content;
// Parse takes such content and returns the event, or nothing when the shape is wrong. The
// formatted values are compared with literals, so a change made to Format and Parse alike still
// fails here. The second test covers the contents that Parse must refuse.
TEST(MatchEventsTest, EachEventFormatsToItsWireTextAndParsesBack) {
  EXPECT_EQ(DiceRollEvent({6, 0}).Format(), C(std::string("6;0")));
  EXPECT_EQ(PawnMoveEvent({3, 1, 5}).Format(), C(std::string("3;1;5")));
  EXPECT_EQ(PawnRemoveEvent({2, 3}).Format(), C(std::string("2;3")));
  EXPECT_EQ(NextPlayerTurnEvent({2}).Format(), C(int32_t{2}));
  EXPECT_EQ(ChatMessageEvent({";D", "1A2B"}).Format(), C(std::string(";D;1A2B")));
  EXPECT_EQ(ChatEmojiEvent({14, "1A2B"}).Format(), C(std::string("14;1A2B")));
  EXPECT_EQ(AddFriendEvent({"A", "Ann", "B"}).Format(), C(std::string("A;Ann;B")));
  EXPECT_EQ(FinishedGameEvent({"A1"}).Format(), C(std::string("A1")));
  EXPECT_EQ(ReadyToPlayEvent{}.Format(), C(int32_t{0}));
  EXPECT_EQ(FriendControlEvent{}.Format(), C(int32_t{1}));
  EXPECT_EQ(BoardSceneStartedEvent{}.Format(), C(std::monostate{}));
  EXPECT_EQ(MatchUpStartedEvent{}.Format(), C(std::string("0-0")));

  // Three different numbers, so fields read in the wrong order would show: 3 is the pawn, 1 the
  // seat and 5 the value.
  auto move = PawnMoveEvent::Parse(std::string("3;1;5"));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->pawn, 3);
  EXPECT_EQ(move->seat, 1);
  EXPECT_EQ(move->value, 5);
  auto roll = DiceRollEvent::Parse(std::string("4;2"));
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->value, 4);
  EXPECT_EQ(roll->seat, 2);
  // A phrase may hold ";" itself: the sender's id follows the last one.
  auto chat = ChatMessageEvent::Parse(std::string(";D;1A2B"));
  // The text has separators at positions 0 and 2. Cutting at position 2 leaves ";D" as the phrase
  // and "1A2B" as the sender; cutting at the first would give an empty phrase.
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->message, ";D");
  EXPECT_EQ(chat->senderId, "1A2B");
  auto emoji = ChatEmojiEvent::Parse(std::string("14;1A2B"));
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->emoji, 14);
  auto friendRequest = AddFriendEvent::Parse(std::string("A;Ann;B"));
  ASSERT_TRUE(friendRequest);
  EXPECT_EQ(friendRequest->senderName, "Ann");
  EXPECT_EQ(friendRequest->addresseeId, "B");
  EXPECT_EQ(NextPlayerTurnEvent::Parse(int32_t{3})->seat, 3);
  EXPECT_TRUE(MatchUpStartedEvent::Parse(std::string("0-0")));
}

TEST(MatchEventsTest, MalformedContentsAreRefused) {
  struct Case {
    const char* name;
    // Each Parse returns an optional of its own event type, so the table keeps only whether a
    // value came back.
    bool parsed;
  };
  // The number rows allow one spelling per value: "4" passes where "04", "-4" and " 2" do not, and
  // 99999999999 is beyond the 2147483647 an int32_t can hold. Unlike a chat phrase, a friend's
  // name may not hold the separator: "A;An;n;B" splits into four parts instead of three. Contents
  // of the wrong kind, such as an integer for a roll, are refused before their value matters.
  const std::vector<Case> cases = {
      {"roll as integer", DiceRollEvent::Parse(int32_t{4}).has_value()},
      {"roll one part", DiceRollEvent::Parse(std::string("4")).has_value()},
      {"roll three parts", DiceRollEvent::Parse(std::string("4;2;1")).has_value()},
      {"roll empty part", DiceRollEvent::Parse(std::string(";2")).has_value()},
      {"roll signed", DiceRollEvent::Parse(std::string("-4;2")).has_value()},
      {"roll leading zero", DiceRollEvent::Parse(std::string("04;2")).has_value()},
      {"roll spaces", DiceRollEvent::Parse(std::string("4; 2")).has_value()},
      {"roll huge", DiceRollEvent::Parse(std::string("99999999999;2")).has_value()},
      {"move two parts", PawnMoveEvent::Parse(std::string("3;1")).has_value()},
      {"move trailing separator", PawnMoveEvent::Parse(std::string("3;1;5;")).has_value()},
      {"move letters", PawnMoveEvent::Parse(std::string("a;1;5")).has_value()},
      {"turn as text", NextPlayerTurnEvent::Parse(std::string("1")).has_value()},
      {"turn negative", NextPlayerTurnEvent::Parse(int32_t{-1}).has_value()},
      {"chat without separator", ChatMessageEvent::Parse(std::string("hello")).has_value()},
      {"chat without sender", ChatMessageEvent::Parse(std::string("hello;")).has_value()},
      {"emoji not a number", ChatEmojiEvent::Parse(std::string("x;A")).has_value()},
      {"friend name with separator", AddFriendEvent::Parse(std::string("A;An;n;B")).has_value()},
      {"friend two parts", AddFriendEvent::Parse(std::string("A;B")).has_value()},
      {"finish empty", FinishedGameEvent::Parse(std::string()).has_value()},
      {"finish integer", FinishedGameEvent::Parse(int32_t{0}).has_value()},
      {"ready not zero", ReadyToPlayEvent::Parse(int32_t{1}).has_value()},
      {"198 with content", BoardSceneStartedEvent::Parse(int32_t{0}).has_value()},
      {"199 without dash", MatchUpStartedEvent::Parse(std::string("00")).has_value()},
  };
  // EXPECT keeps the loop going, so one run names every row that was wrongly accepted.
  for (const Case& c : cases) EXPECT_FALSE(c.parsed) << c.name;
}

}  // namespace
}  // namespace ludo::protocol
