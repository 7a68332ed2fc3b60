// The device's dice: a seed replays its draws, and every face comes up as often as the others.
#include <gtest/gtest.h>

#include <array>

#include "core/DiceStream.h"

namespace core {
namespace {

TEST(DiceStreamTest, FacesAreUniformAndASeedReplaysTheDraws) {
  DiceStream a(42), b(42);
  std::array<int, 6> counts{};
  const int n = 600000;
  for (int i = 0; i < n; ++i) {
    const int face = a.Roll();
    ASSERT_EQ(face, b.Roll());
    ASSERT_GE(face, 1);
    ASSERT_LE(face, 6);
    ++counts[face - 1];
  }
  // Chi-square with 5 degrees of freedom: 20.52 is the bound at p = 0.001 (fixed seed, so this is
  // deterministic; a biased mapping fails it by far).
  double chi = 0;
  for (int c : counts) chi += (c - n / 6.0) * (c - n / 6.0) / (n / 6.0);
  EXPECT_LT(chi, 20.52);
  for (int pick = 0; pick < 1000; ++pick) {
    const int v = a.Pick(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
  }
  EXPECT_EQ(a.Pick(1), 0);
}

}  // namespace
}  // namespace core
