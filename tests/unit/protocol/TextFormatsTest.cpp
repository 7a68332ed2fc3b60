// The two texts that both the devices and the server read: the room's bot script and a friend's
// invitation. One reader each, so a text one side takes is one the other takes too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/BotScript.h"
#include "protocol/InvitationText.h"

using ludo::protocol::BotScript;
using ludo::protocol::InvitationText;

TEST(BotScriptText, ReadsWhatItWritesAndRefusesEveryOtherForm) {
  const BotScript script{{6, 2, 5}, {2.31f, 1.5f, 60.0f}};
  auto back = BotScript::Parse(script.ToText());
  ASSERT_TRUE(back) << script.ToText();
  EXPECT_EQ(back->diceValues, script.diceValues);
  EXPECT_EQ(back->delays, script.delays);

  // What strtod alone would read (a space, a sign, hex, inf) is no delay; neither is a delay past
  // a minute, a face outside 1..6 or a list past 100 items.
  std::string long_list(2 * 101 - 1, ',');
  for (std::size_t i = 0; i < long_list.size(); i += 2) long_list[i] = '1';
  for (const std::string& bad : std::vector<std::string>{
           "",       "6,2,5",  "6,2;1;2", "6,x;2.0", "7,1;2.0",        "0;1.0",         "6,,2;1.0", "6,2;-1.0",
           "6;nan",  "6;2.0 ", "6;+2.0",  "6; 2.0",  "6;0x1p1",        "6;1e99",        "6;inf",    "6;2.0f",
           "6;60.5", "6;1e",   "6;.",     "6;1.2.3", long_list + ";1", "1;" + long_list})
    EXPECT_FALSE(BotScript::Parse(bad)) << bad;
  for (auto [text, delay] :
       {std::pair{"4;.5", 0.5f}, {"4;3", 3.0f}, {"4;1.25e1", 12.5f}, {"4;0", 0.0f}, {"4;6E-1", 0.6f}}) {
    auto read = BotScript::Parse(text);
    ASSERT_TRUE(read) << text;
    EXPECT_FLOAT_EQ(read->delays.at(0), delay) << text;
  }
}

TEST(InvitationTextFormat, ReadsWhatItWritesAndTheServerFindsTheRoomWhateverTheOtherFields) {
  const InvitationText sent{"Ada;Lovelace", 500, "27182818"};
  EXPECT_EQ(sent.ToText(), "INVITE_TO_PLAY_PRIVATE;AdaLovelace;500;27182818");  // no ";" shifts the fields
  auto read = InvitationText::Parse(sent.ToText());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "AdaLovelace");
  EXPECT_EQ(read->stake, 500);
  EXPECT_EQ(read->room, "27182818");

  struct Case {
    const char* text;
    bool parses;       // as a device reads what the server passed on
    const char* room;  // as the server reads what a device sent ("" for none)
  } cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;x;1;27182818;extra", true, "27182818"},
      {"INVITE_TO_PLAY_PRIVATE;x;-4;27182818", false, "27182818"},
      {"INVITE_TO_PLAY_PRIVATE;x;9999999999;27182818", false, "27182818"},
      {"INVITE_TO_PLAY_PRIVATE;x;;27182818", false, "27182818"},
      {"INVITE_TO_PLAY_PRIVATE;x;1;", false, ""},
      {"INVITE_TO_PLAY_PRIVATE;x;1", false, ""},
      {"hello INVITE_TO_PLAY_PRIVATE;x;1;27182818", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(InvitationText::IsInvitation(c.text)) << c.text;
    EXPECT_EQ(InvitationText::Parse(c.text).has_value(), c.parses) << c.text;
    EXPECT_EQ(InvitationText::RoomOf(c.text).value_or(""), c.room) << c.text;
  }
  EXPECT_FALSE(InvitationText::IsInvitation("see you at the table"));
}
