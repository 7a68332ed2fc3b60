#include <gtest/gtest.h>

#include "server/referee/SeatTable.h"

namespace ludo::server {
namespace {

TEST(TableTerms, OnlyTheGamesOwnTablesRead) {
  using P = protocol::Properties;
  struct Case {
    P props;
    std::optional<int> maxPlayers;
    std::string refusal;  // empty: read; else a part of the error
    int mode = 0, type = 0, seats = 0;
    std::int64_t stake = 0;
  };
  const std::string m = "m";
  const Case cases[] = {
      {{{m, std::string("ClassicTwoPlayer100")}}, 2, "", 0, 0, 2, 100},
      {{{m, std::string("MasterFourPlayer500")}, {"fp", 1}}, 4, "", 1, 1, 4, 500},
      {{{m, std::string("QuickTwoPlayer1")}}, std::nullopt, "", 2, 0, 2, 1},
      {{{m, std::string("ClassicFourPlayer1000")}}, 4, "", 0, 1, 4, 1000},
      {{{"pc", 500}, {"md", 1}}, 4, "", 1, 2, 0, 500},
      {{{"pc", 1}}, 2, "", 0, 2, 0, 1},
      // Stakes off the ladder, in the key and in "pc".
      {{{m, std::string("ClassicTwoPlayer0")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer2")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer100000000")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer-5")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer+5")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer05")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer100 ")}}, 2, "no stake of the ladder"},
      {{{m, std::string("ClassicTwoPlayer18446744073709551716")}}, 2, "no stake of the ladder"},  // 2^64 + 100
      {{{m, std::string("ClassicTwoPlayer")}}, 2, "no stake of the ladder"},
      {{{"pc", 0}}, 4, "no stake of the ladder"},
      {{{"pc", 2147483647}}, 4, "no stake of the ladder"},
      {{{"pc", -100}}, 4, "no stake of the ladder"},
      {{{"pc", std::string("100")}}, 4, "no stake of the ladder"},
      // Tables the game does not make.
      {{{m, std::string("ClassicPrivate4000000000000000000")}}, 4, "no public table"},
      {{{m, std::string("ClassicPrivate100")}}, 4, "no public table"},
      {{{m, std::string("BlitzTwoPlayer5")}}, 2, "no mode"},
      {{{m, std::string("classicTwoPlayer5")}}, 2, "no mode"},
      {{{m, 7}}, 2, "not a text"},
      {{{m, std::string("ClassicTwoPlayer5")}, {"pc", 5}}, 2, "not both"},
      {{{"pc", 5}, {"md", 3}}, 4, "\"md\""},
      {{{m, std::string("ClassicTwoPlayer5")}, {"fp", 4}}, 2, "\"fp\""},
      // Room for other than the table's seats.
      {{{m, std::string("ClassicTwoPlayer5")}}, 4, "made with room for 4"},
      {{{m, std::string("ClassicFourPlayer5")}}, 2, "made with room for 2"},
      {{{"pc", 5}}, 1, "2 to 4 players"},
      {{{"pc", 5}}, 5, "2 to 4 players"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string label = "case " + std::to_string(index++);
    auto read = ReadTerms(c.props, c.maxPlayers);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(read) << label;
      EXPECT_EQ(read.error().code, protocol::ErrorCode::InvalidRequest);
      EXPECT_NE(read.error().message.find(c.refusal), std::string::npos) << read.error().message;
      // The referee reads the same: a refused stake or table is no match at all.
      if (c.refusal.find("room for") == std::string::npos && c.refusal.find("players") == std::string::npos) {
        EXPECT_FALSE(TermsOf(c.props).has_value()) << label;
      }
      continue;
    }
    ASSERT_TRUE(read && read->has_value()) << label << ": " << (read ? "" : read.error().message);
    const TableTerms& terms = **read;
    EXPECT_EQ(terms.mode, c.mode) << label;
    EXPECT_EQ(terms.tableType, c.type) << label;
    EXPECT_EQ(terms.seatsToFill, c.seats) << label;
    EXPECT_EQ(terms.stake, c.stake) << label;
    EXPECT_EQ(terms.isPrivate, c.type == 2) << label;
    EXPECT_TRUE(TermsOf(c.props).has_value()) << label;
  }
  EXPECT_EQ(TermsOf({{"m", std::string("MasterFourPlayer500")}, {"fp", 1}})->firstSeat, 1);
  // A room that names no table is no match room, and not refused for it.
  auto none = ReadTerms({{"note", std::string("x")}, {"fp", 2}}, 4);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(TermsOf({{"pc", 2147483647}}).has_value());
}

TEST(SeatTable, BotsFillTheEmptySlotsAndEverySeatIsInIdOrder) {
  DrawInt draw = [](int, int hi) { return hi; };  // the top of each range: the last name and bot avatar
  TableTerms four;
  four.seatsToFill = 4;
  auto lone = FixSeats({{7, "F00D"}}, four, draw);
  ASSERT_EQ(lone.size(), 4u);
  EXPECT_EQ(lone[0].id, "F00D");
  EXPECT_EQ(lone[0].actor, 7);
  EXPECT_EQ(lone[1].id, "_BOT0");
  EXPECT_EQ(lone[3].id, "_BOT2");
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(lone[i].isBot);
    EXPECT_EQ(lone[i].actor, 0);
    EXPECT_EQ(lone[i].name, "Guest999998");
    EXPECT_EQ(lone[i].avatar, kAvatarCount - 2);  // never the table's last avatar
  }

  // Two players on a four-seat table: the bots take opponent slots 1 and 2, and the turn order
  // is by id whatever the join order.
  auto two = FixSeats({{1, "BBBB"}, {2, "AAAA"}}, four, draw);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[0].id, "AAAA");
  EXPECT_EQ(two[1].id, "BBBB");
  EXPECT_EQ(two[2].id, "_BOT1");
  EXPECT_EQ(two[3].id, "_BOT2");

  TableTerms full;
  full.seatsToFill = 2;
  EXPECT_EQ(FixSeats({{1, "B"}, {2, "A"}}, full, draw).size(), 2u);
  TableTerms privateTable;  // seats only the players in the room
  EXPECT_EQ(FixSeats({{1, "B"}, {2, "A"}, {3, "C"}}, privateTable, draw).size(), 3u);
}

}  // namespace
}  // namespace ludo::server
