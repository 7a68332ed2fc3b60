#include <gtest/gtest.h>

#include "server/referee/SeatTable.h"

namespace ludo::server {
namespace {

TEST(TableTerms, ReadTheMatchKeyOrThePrivateStake) {
  struct Case {
    protocol::Properties props;
    bool reads;
    int mode, type, seats;
    std::int64_t stake;
  };
  const Case cases[] = {
      {{{"m", std::string("ClassicTwoPlayer100")}}, true, 0, 0, 2, 100},
      {{{"m", std::string("MasterFourPlayer2500")}, {"fp", 1}}, true, 1, 1, 4, 2500},
      {{{"m", std::string("QuickTwoPlayer0")}}, true, 2, 0, 2, 0},
      {{{"pc", 500}, {"md", 1}}, true, 1, 2, 0, 500},
      {{{"m", std::string("ClassicTwoPlayer")}}, false, 0, 0, 0, 0},
      {{{"m", std::string("BlitzTwoPlayer5")}}, false, 0, 0, 0, 0},
      {{{"m", std::string("ClassicTwoPlayer-5")}}, false, 0, 0, 0, 0},
      {{{"m", 7}}, false, 0, 0, 0, 0},
      {{}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto terms = TermsOf(c.props);
    ASSERT_EQ(terms.has_value(), c.reads) << testing::PrintToString(c.props.size());
    if (!terms) continue;
    EXPECT_EQ(terms->mode, c.mode);
    EXPECT_EQ(terms->tableType, c.type);
    EXPECT_EQ(terms->seatsToFill, c.seats);
    EXPECT_EQ(terms->stake, c.stake);
    EXPECT_EQ(terms->isPrivate, c.type == 2);
  }
  EXPECT_EQ(TermsOf({{"m", std::string("MasterFourPlayer2500")}, {"fp", 1}})->firstSeat, 1);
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
