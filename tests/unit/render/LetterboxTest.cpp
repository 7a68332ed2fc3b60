/*
 * Checks how the canvas is scaled and centred in windows of other shapes, how points map between
 * the two, and how a sprite key is split into a name and a number.
 */
#include <gtest/gtest.h>

#include "render/Letterbox.h"
#include "render/SpriteKey.h"

using render::Letterbox;

TEST(Letterbox, FitsTheCanvasUniformlyAndCentresIt) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
  };
  // The smaller of the two ratios wins. For 1920 x 1080 they are 2.667 and 0.84375, so the canvas
  // becomes 607.5 wide and the bars take (1920 - 607.5) / 2 = 656.25 each.
  const Case cases[] = {
      {720, 1280, 1.0f, 0, 0},     // exact
      {360, 640, 0.5f, 0, 0},      // half size
      {1000, 1280, 1.0f, 140, 0},  // wide window: bars left and right
      {720, 2000, 1.0f, 0, 360},   // tall window: bars top and bottom
      {1920, 1080, 0.84375f, 656.25f, 0},
  };
  for (const auto& c : cases) {
    Letterbox box = Letterbox::Fit(c.w, c.h, 720, 1280);
    EXPECT_FLOAT_EQ(box.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(box.offsetX, c.offsetX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(box.offsetY, c.offsetY) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, MapsWindowPixelsToCanvasPointsAndBack) {
  Letterbox box = Letterbox::Fit(1000, 1280, 720, 1280);
  engine::Vec2 p = box.ToCanvas(140 + 360, 640);
  EXPECT_FLOAT_EQ(p.x, 360);
  EXPECT_FLOAT_EQ(p.y, 640);
  engine::Vec2 back = box.ToWindow(p);
  EXPECT_FLOAT_EQ(back.x, 500);
  EXPECT_TRUE(box.OnCanvas(p));
  // Window x 20 maps to 20 - 140 = -120, left of the canvas.
  EXPECT_FALSE(box.OnCanvas(box.ToCanvas(20, 640))) << "a click in the bar is off the canvas";
}

// A scale of 0 would make the mapping back to the canvas divide by zero.
TEST(Letterbox, ZeroSizedWindowKeepsAUsableScale) {
  Letterbox box = Letterbox::Fit(0, 0, 720, 1280);
  EXPECT_FLOAT_EQ(box.scale, 1.0f);
}

TEST(SpriteKey, SplitsTheParameterAfterTheColon) {
  struct Case {
    const char* key;
    const char* name;
    int param;
  };
  // A parameter of -1 stands for none: no colon, nothing after it, a negative number, or anything
  // but digits. "3a" is refused whole rather than read as 3.
  const Case cases[] = {{"dice_face:6", "dice_face", 6},
                        {"avatar:15", "avatar", 15},
                        {"board", "board", -1},
                        {"emoji:x", "emoji", -1},
                        {"emoji:", "emoji", -1},
                        {"avatar:-2", "avatar", -1},
                        {"place_badge:3a", "place_badge", -1}};
  for (const auto& c : cases) {
    auto k = render::SpriteKey::Parse(c.key);
    EXPECT_EQ(k.name, c.name) << c.key;
    EXPECT_EQ(k.param, c.param) << c.key;
  }
}
