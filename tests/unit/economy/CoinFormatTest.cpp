#include <gtest/gtest.h>

#include "coin_format/CoinFormat.h"

namespace {

TEST(CoinFormat, CountersGroupThousandsWithSpacesAndKeepTwoDigits) {
  struct Case { long long amount; const char* shown; };
  for (auto c : {Case{0, "0"}, Case{5, "05"}, Case{7, "07"}, Case{42, "42"}, Case{999, "999"}, Case{1500, "1 500"},
                 Case{1200000, "1 200 000"}, Case{2500000, "2 500 000"}, Case{-500, "-500"}})
    EXPECT_EQ(economy::CoinFormat::Grouped(c.amount), c.shown) << c.amount;
}

TEST(CoinFormat, MatchUpAmountsUseKAndM) {
  struct Case { long long amount; const char* shown; };
  // 999999 is still below a million, so it stays in thousands and rounds up to 1000k.
  for (auto c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1k"}, Case{1500, "1.5k"}, Case{15000, "15k"},
                 Case{999999, "1000k"}, Case{2000000, "2M"}, Case{2500000, "2.5M"}})
    EXPECT_EQ(economy::CoinFormat::Compact(c.amount), c.shown) << c.amount;
}

}  // namespace
