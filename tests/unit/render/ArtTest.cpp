#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "render/art/AvatarArt.h"
#include "render/art/EmojiTable.h"
#include "render/art/PixelCanvas.h"
#include "render/art/Sdf.h"
#include "render/art/SpritePainter.h"
#include "rules/BoardLayout.h"

using engine::Color;
using engine::Vec2;
using render::PixelCanvas;
using rules::BoardLayout;

namespace {

// Compares each colour channel on its own and leaves alpha out, so a transparent pixel can still
// count as near.
bool Near(Color a, Color b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Share of pixels that are not fully transparent.
double Coverage(const PixelCanvas& c) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) n += c.At(x, y).a > 0;
  // The cast makes this a floating-point division; with integers any canvas that is not fully
  // covered would give 0.
  return double(n) / (c.width() * c.height());
}

// A refused key is recorded as a failure but the canvas is still returned, so the caller's own
// checks run too. The fatal ASSERT form cannot be used in a function that returns a value.
PixelCanvas Painted(const std::string& key, int w, int h) {
  PixelCanvas c(w, h);
  EXPECT_TRUE(render::SpritePainter::Paint(key, c)) << key;
  return c;
}

}  // namespace

TEST(Art, EveryListedKeyHasArtAndUnknownKeysDoNot) {
  // The keys of docs/SPRITES.md painted here (emoji come from the font, dice_roll from the faces).
  const char* keys[] = {"board",
                        "pawn",
                        "pawn_top",
                        "pawn_top_multiple",
                        "highlight_ring",
                        "dice_face:1",
                        "dice_face:6",
                        "dice_shadow",
                        "arrow",
                        "avatar:0",
                        "avatar:15",
                        "avatar_frame",
                        "timer_ring",
                        "crown",
                        "place_badge:1",
                        "place_badge:4",
                        "left_room",
                        "home_lock",
                        "prize_label",
                        "bubble",
                        "panel",
                        "window",
                        "button",
                        "toggle_on",
                        "toggle_off",
                        "coin",
                        "dim"};
  for (const char* key : keys) {
    PixelCanvas c = Painted(key, 64, 48);
    // A 64 x 48 canvas has 3072 pixels, so at least 154 must be painted. The canvas is not square,
    // so square art has to cope with that as well.
    EXPECT_GT(Coverage(c), 0.05) << key << " painted almost nothing";
  }
  // Besides a made-up name, these are known names with a number just out of range (7 on a die,
  // badge 0) or with the number left out. Paint must report all of them as unknown.
  for (const char* unknown : {"no_such_key", "dice_face:7", "dice_face", "avatar", "place_badge:0"}) {
    PixelCanvas c(16, 16);
    EXPECT_FALSE(render::SpritePainter::Paint(unknown, c)) << unknown;
  }
}

TEST(Art, BoardPictureAgreesWithTheLayoutAtAnySize) {
  for (int size : {720, 360}) {
    PixelCanvas board = Painted("board", size, size);
    // The board measures 720 canvas units, so k is the number of picture pixels per unit: 1 at
    // size 720 and 0.5 at size 360.
    float k = size / 720.0f;
    // Turns a canvas point into a board pixel: subtract the board's origin, scale, then cut off
    // the fraction.
    auto at = [&](Vec2 canvas) {
      return board.At(int((canvas.x - BoardLayout::kOrigin.x) * k), int((canvas.y - BoardLayout::kOrigin.y) * k));
    };
    for (int i = 0; i < BoardLayout::kRingLength; ++i) {
      Vec2 c = BoardLayout::CellPosition(BoardLayout::Ring()[size_t(i)]);
      Vec2 corner{c.x - 16, c.y + 16};  // off the star and the start arrow
      // Splits the ring into four equal runs, one per slot. The number matters just for start
      // squares, as the others are expected to be white.
      int slot = i / (BoardLayout::kRingLength / 4);
      Color want = BoardLayout::IsStartSquare(i) ? rules::SlotColor(slot) : Color{255, 255, 255, 255};
      EXPECT_TRUE(Near(at(corner), want, 12)) << "ring square " << i << " at size " << size;
      // The star covers the middle of its square, so the centre must differ from white while the
      // corner sampled above keeps the square's own colour.
      if (BoardLayout::IsStarSquare(i)) {
        EXPECT_FALSE(Near(at(c), {255, 255, 255, 255}, 30)) << "star on square " << i;
      }
    }
    for (int slot = 0; slot < 4; ++slot) {
      // Stops one short of the stretch's end; the home area is sampled separately below.
      for (int i = 0; i + 1 < BoardLayout::kHomeStretchLength; ++i) {
        Vec2 c = BoardLayout::CellPosition(BoardLayout::HomeStretch(slot)[size_t(i)]);
        EXPECT_TRUE(Near(at(c), rules::SlotColor(slot), 40)) << "stretch " << slot << "/" << i << " at size " << size;
      }
      // The home triangle of the slot, between the stretch's last square and the centre.
      Vec2 home = Lerp(BoardLayout::CellPosition(BoardLayout::HomeStretch(slot)[5]), BoardLayout::Center(), -0.2f);
      EXPECT_TRUE(Near(at(home), rules::SlotColor(slot), 40)) << "home triangle of slot " << slot;
    }
  }
}

TEST(Art, AvatarsAreSixteenDistinctPictures) {
  std::vector<PixelCanvas> pictures;
  for (int i = 0; i < render::AvatarArt::kCount; ++i)
    pictures.push_back(Painted("avatar:" + std::to_string(i), 48, 48));
  // Starting b after a compares each pair once and no picture with itself.
  for (size_t a = 0; a < pictures.size(); ++a)
    for (size_t b = a + 1; b < pictures.size(); ++b) {
      int differ = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) differ += !Near(pictures[a].At(x, y), pictures[b].At(x, y), 24);
      // 48 * 48 / 10 is 230 in whole numbers, so at least 231 pixels must differ by more than 24
      // in some channel. A slight change of shade is not enough.
      EXPECT_GT(differ, 48 * 48 / 10) << "avatars " << a << " and " << b << " look alike";
    }
}

TEST(Art, DiceFacesShowTheirPips) {
  // Pip centres on the 3 x 3 grid the faces use (26 + 24 * i of 100).
  const std::vector<std::vector<std::pair<int, int>>> pips{{{1, 1}},
                                                           {{0, 0}, {2, 2}},
                                                           {{0, 0}, {1, 1}, {2, 2}},
                                                           {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
                                                           {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
                                                           {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}}};
  for (int face = 1; face <= 6; ++face) {
    // At 100 x 100 the percentages of the grid are pixel coordinates, which puts the sample points
    // at 26, 50 and 74.
    PixelCanvas c = Painted("dice_face:" + std::to_string(face), 100, 100);
    for (int gx = 0; gx < 3; ++gx)
      for (int gy = 0; gy < 3; ++gy) {
        Color seen = c.At(26 + 24 * gx, 26 + 24 * gy);
        bool pip = false;
        for (auto [px, py] : pips[size_t(face - 1)]) pip |= px == gx && py == gy;
        // Dark means the three channels add up to less than 480, an average below 160.
        bool dark = seen.r + seen.g + seen.b < 3 * 160;
        // All nine grid points are compared, so an extra pip fails just as a missing one does.
        EXPECT_EQ(dark, pip) << "face " << face << " grid " << gx << "," << gy;
      }
  }
}

TEST(Art, EmojiTableHasSixPacksOfTwelve) {
  EXPECT_EQ(render::EmojiTable::kCount, 72);
  EXPECT_EQ(render::EmojiTable::Glyph(0), "\xF0\x9F\x98\x80");  // the grinning face opens the first pack
  EXPECT_EQ(render::EmojiTable::Glyph(12), "\xE2\x9D\xA4");     // a red heart opens the second
  // Valid indices run from 0 to 71. One past the end and a negative index must both give an empty
  // string.
  EXPECT_TRUE(render::EmojiTable::Glyph(72).empty());
  EXPECT_TRUE(render::EmojiTable::Glyph(-1).empty());
}

TEST(PixelCanvas, BlendsOverWhatIsThere) {
  PixelCanvas c(4, 4);
  c.Blend(1, 1, {255, 0, 0, 255}, 1.0f);
  // Alpha 128 of 255 is about 0.502, so the red keeps 255 * 0.498, about 127, and the blue comes
  // to about 128. Painting over an opaque pixel leaves it opaque.
  c.Blend(1, 1, {0, 0, 255, 128}, 1.0f);
  Color mixed = c.At(1, 1);
  EXPECT_EQ(mixed.a, 255);
  EXPECT_NEAR(mixed.r, 127, 2);
  EXPECT_NEAR(mixed.b, 128, 2);
  c.Blend(9, 9, {0, 0, 0, 255}, 1.0f);  // outside: ignored
  // The corner was never painted, so it must still be transparent after the blend outside the
  // canvas.
  EXPECT_EQ(c.At(0, 0).a, 0);
}

TEST(PixelCanvas, TheExactFillPaintsWhatTheFullOneDoes) {
  // Stepping over runs inside and outside must not change one pixel, at edges, corners and
  // over paint already there, for the shapes the big sprites are made of.
  using render::sdf::Intersect;
  using render::sdf::RoundBox;
  using render::sdf::Union;
  const int w = 97, h = 61;
  const std::function<float(Vec2)> shapes[] = {
      [](Vec2 p) {
        return RoundBox(p, {48.5f, 30.5f}, {48.5f, 30.5f}, 9.7f);
      },
      [](Vec2 p) {
        return RoundBox(p, {48.5f, 30.5f}, {46.5f, 28.5f}, -1.3f);
      },
      [](Vec2 p) {
        return Intersect(RoundBox(p, {48.5f, 30.5f}, {45, 27}, 6), std::fabs(p.y - 17.3f) - 1.1f);
      },
      [](Vec2 p) {
        return Union(render::sdf::Circle(p, {20, 20}, 13.4f), render::sdf::Segment(p, {20, 20}, {80, 50}, 3));
      },
  };
  auto gradient = render::VerticalGradient(0, float(h), Color{255, 255, 255, 255}, Color{20, 40, 200, 180});
  auto rows = render::VerticalGradientRows(0, float(h), Color{255, 255, 255, 255}, Color{20, 40, 200, 180});
  const char* paints[] = {" in one colour", " in a gradient", " in a gradient by rows"};
  for (size_t i = 0; i < 3 * std::size(shapes); ++i) {
    const auto& shape = shapes[i / 3];
    PixelCanvas full(w, h), exact(w, h);
    for (PixelCanvas* c : {&full, &exact}) c->FillAll([](Vec2 p) { return p.x - 40.2f; }, Color{10, 200, 30, 140});
    if (i % 3) {
      full.FillAll(shape, gradient);
      if (i % 3 == 1)
        exact.FillAllExact(shape, gradient);
      else
        exact.FillAllExact(shape, rows);
    } else {
      full.FillAll(shape, Color{200, 90, 20, 255});
      exact.FillAllExact(shape, Color{200, 90, 20, 255});
    }
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Color a = full.At(x, y), b = exact.At(x, y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
      }
    EXPECT_EQ(differing, 0) << "shape " << i / 3 << paints[i % 3];
  }
}
