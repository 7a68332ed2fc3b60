/*
 * Checks the scripted dice values and delays that drive a bot, from generation through their text
 * form and back. The text is a list of dice and a list of delays, split by one semicolon. The last
 * test goes through extractBotMoves, which stores a valid script in the GameManager singleton and
 * must leave it alone otherwise.
 */
#include <gtest/gtest.h>

#include "engine/Random.h"
#include "matchmaking/BotMoveScript.h"
#include "state/GameManager.h"

namespace {

using matchmaking::BotMoveScript;

TEST(BotMoveScript, GeneratedScriptHasTheRoomFormatAndReadsBackTheSame) {
  engine::Random random(7);
  auto script = BotMoveScript::Generate(random, 20.0f);
  ASSERT_EQ(script.diceValues.size(), 100u);
  ASSERT_EQ(script.delays.size(), 100u);
  for (int v : script.diceValues) EXPECT_TRUE(v >= 1 && v <= 6);
  for (float d : script.delays) EXPECT_TRUE(d >= 2.0f && d <= 2.5f) << d;

  auto text = script.ToText();
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 1);
  // 100 values need 99 commas, and there are two lists, so 198.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 198);
  auto back = BotMoveScript::Parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->diceValues, script.diceValues);
  // The delays pass through decimal text, so they are compared with a small tolerance, unlike the
  // whole-number dice.
  for (size_t i = 0; i < script.delays.size(); ++i) EXPECT_NEAR(back->delays[i], script.delays[i], 1e-5);
}

TEST(BotMoveScript, ShortTurnsKeepTheLowerBoundOfOneAndAHalfSeconds) {
  // At 8 seconds a turn the delays are not spread at all: each one sits on the lower bound of 1.5.
  engine::Random random(3);
  for (float d : BotMoveScript::Generate(random, 8.0f).delays) EXPECT_FLOAT_EQ(d, 1.5f);
}

TEST(BotMoveScript, MalformedScriptsAreIgnoredAndLeaveTheStateAlone) {
  auto& gm = state::GameManager::Instance();
  // A good script is loaded first so that a bad one, even if applied only in part, would show up
  // as a change.
  ASSERT_TRUE(matchmaking::extractBotMoves("6,2,5;2.31,2.07,2.45"));
  EXPECT_EQ(gm.botDiceValues, (std::vector<int>{6, 2, 5}));
  ASSERT_EQ(gm.botDelays.size(), 3u);
  EXPECT_FLOAT_EQ(gm.botDelays[0], 2.31f);

  // The cases cover lists of different length, a missing or extra semicolon, dice outside 1 to 6,
  // empty entries, and delays that are negative, not finite, too large for a float or written with
  // spaces, a plus sign, hex digits or a suffix.
  for (const char* bad : {"", "6,2,5", "6,2;1;2", "6,x;2.0", "7,1;2.0", "0;1.0", "6,2;2.0,abc", "6,,2;1.0",
                          "6,2;-1.0", "6,2;nan", "6;2.0 ", "6;+2.0", "6; 2.0", "6;0x1p1", "6;1e99", "6;inf", "6;2.0f"}) {
    EXPECT_FALSE(matchmaking::extractBotMoves(bad)) << bad;
    EXPECT_EQ(gm.botDiceValues, (std::vector<int>{6, 2, 5})) << bad;
  }
  // Delays in every plain decimal form are read.
  for (auto [text, delay] : {std::pair{"4;.5", 0.5f}, {"4;3", 3.0f}, {"4;1.25e1", 12.5f}, {"4;0", 0.0f}}) {
    ASSERT_TRUE(matchmaking::extractBotMoves(text)) << text;
    EXPECT_FLOAT_EQ(gm.botDelays.at(0), delay) << text;
  }
}

}  // namespace
