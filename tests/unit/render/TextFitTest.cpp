#include <gtest/gtest.h>

#include "render/TextFit.h"

namespace {

// Every character (not byte) is half the pixel size wide.
int Width(const std::string& line, int size) {
  int chars = 0;
  for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
  return chars * size / 2;
}

const render::TextFit::Measure kMeasure = Width;

TEST(TextFit, AFittingTextKeepsItsSizeAndAnOverflowingOneWrapsShrinksOrIsCut) {
  struct Case {
    const char* text;
    int size, width, height;
    int wantSize;
    std::vector<std::string> wantLines;
  };
  const Case cases[] = {
      // 12 characters at 20 px are 120 px: fits as it is.
      {"Fortune hall", 20, 120, 30, 20, {"Fortune hall"}},
      // One line box (height for one line only): shrinks until the line fits (13 chars in 120 px).
      {"Fortune wheel", 20, 120, 30, 18, {"Fortune wheel"}},
      // A box tall enough for two lines wraps before shrinking.
      {"Fortune wheel", 20, 120, 60, 20, {"Fortune", "wheel"}},
      // A long name in a one-line box: the floor size, then cut with an ellipsis.
      {"Maximiliana Oberstdorfer", 20, 120, 20, 12, {"Maximiliana Oberstd\xE2\x80\xA6"}},
      // The same name where two lines of the floor size fit: wrapped, nothing cut.
      {"Maximiliana Oberstdorfer", 20, 120, 30, 12, {"Maximiliana", "Oberstdorfer"}},
  };
  for (const auto& c : cases) {
    auto fit = render::TextFit::Fit(c.text, c.size, c.width, c.height, kMeasure);
    EXPECT_EQ(fit.pixelSize, c.wantSize) << c.text;
    EXPECT_EQ(fit.lines, c.wantLines) << c.text;
    for (const auto& line : fit.lines) EXPECT_LE(Width(line, fit.pixelSize), c.width) << c.text;
  }
}

TEST(TextFit, TheCutKeepsWholeCharactersAndMarksWhatWasDropped) {
  // Two-byte characters: the cut must never split one.
  std::string cut = render::TextFit::Ellipsize("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, 20, kMeasure);
  EXPECT_EQ(cut, "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
  // A two-line box at the floor size: the second line ends with the ellipsis and stays inside.
  auto fit = render::TextFit::Fit("one two three four five six seven eight nine ten", 20, 100, 30, kMeasure);
  ASSERT_EQ(fit.lines.size(), 2u);
  EXPECT_NE(fit.lines[1].find("\xE2\x80\xA6"), std::string::npos);
  EXPECT_LE(Width(fit.lines[1], fit.pixelSize), 100);
}

}  // namespace

TEST(TextFit, NeverShrinksBelowTheReadableMinimumOfItsWindow) {
  // 11 px at the default window (the canvas at 0.575), more in a larger one, and a text asked
  // smaller than that stays at its size (the screens' own check keeps those out).
  EXPECT_EQ(render::TextMinimum::Pixels(render::TextMinimum::kDefaultScale), 11);
  EXPECT_EQ(render::TextMinimum::Pixels(1.0f), 20);
  const std::string verdict = "Dice verified: every roll matches the published seed";
  for (float scale : {render::TextMinimum::kDefaultScale, 1.0f, 1.5f}) {
    const int minimum = render::TextMinimum::Pixels(scale);
    const int asked = int(20 * scale + 0.5f);
    // A one-line box far too narrow: it would shrink to 62 % of its size without the minimum.
    auto fit = render::TextFit::Fit(verdict, asked, int(300 * scale), int(24 * scale), kMeasure, 1.2f, minimum);
    EXPECT_GE(fit.pixelSize, minimum) << scale;
    for (const auto& line : fit.lines) EXPECT_LE(Width(line, fit.pixelSize), int(300 * scale)) << scale;
  }
  EXPECT_EQ(render::TextFit::Fit(verdict, 9, 60, 12, kMeasure, 1.2f, 11).pixelSize, 9);
}
