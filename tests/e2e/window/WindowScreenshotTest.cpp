// Runs the game's window under the X server the test was started in (xvfb-run), lets the four-seat
// demo match play for 15 seconds of game time, and checks the screenshot where the board layout
// fixes what must be seen: a blank, mis-scaled or mis-placed frame fails.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rules/BoardLayout.h"
#include "scenes/GameSceneLayout.h"

extern char** environ;

namespace {

using engine::Color;
using engine::Vec2;
using rules::BoardLayout;

struct Shot {
  SDL_Surface* surface = nullptr;
  int exitCode = -1;
  ~Shot() {
    if (surface) SDL_FreeSurface(surface);
  }
  /// The pixel at a canvas point (the screenshot may be scaled from the 720 x 1280 canvas).
  Color At(Vec2 canvas) const {
    float k = surface->w / 720.0f;
    int x = int(std::lround(canvas.x * k)), y = int(std::lround(canvas.y * k));
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    const uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

int RunLudo(const std::vector<std::string>& args) {
  std::vector<std::string> all{LUDO_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, LUDO_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<Shot> Capture(const std::string& window, const std::string& name, std::vector<std::string> extra = {},
                              const std::string& seconds = "15") {
  auto shot = std::make_unique<Shot>();
  std::string file =
      (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".png")).string();
  std::vector<std::string> args{"--demo", "4", "--window", window, "--screenshot-after", seconds, file};
  args.insert(args.end(), extra.begin(), extra.end());
  shot->exitCode = RunLudo(args);
  if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
    shot->surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  std::filesystem::remove(file);
  return shot;
}

bool Near(Color a, Color b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class WindowScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    full = Capture("720x1280", "ludo-window-full").release();
    half = Capture("360x640", "ludo-window-half").release();
    // A click on an opponent's avatar (slot 1) through the window's input path opens the player
    // information window; the window is letter-boxed (bars left and right) so the click is mapped.
    Vec2 avatar = scenes::GameSceneLayout::AvatarPosition(1);
    std::string click = std::to_string(int(avatar.x)) + "," + std::to_string(int(avatar.y)) + "@2";
    info = Capture("500x640", "ludo-window-info", {"--click", click}, "3").release();
  }
  static void TearDownTestSuite() {
    delete full;
    delete half;
    delete info;
  }
  static Shot* full;
  static Shot* half;
  static Shot* info;
};

Shot* WindowScreenshot::full = nullptr;
Shot* WindowScreenshot::half = nullptr;
Shot* WindowScreenshot::info = nullptr;

// The outer corner of each slot's base, a little inside the board's frame.
Vec2 BaseCorner(int slot) {
  rules::Cell c = BoardLayout::BaseCorner(slot);
  float x = BoardLayout::kOrigin.x + c.col * BoardLayout::kCellSize,
        y = BoardLayout::kOrigin.y + c.row * BoardLayout::kCellSize;
  float far = 6 * BoardLayout::kCellSize - 20;
  bool right = c.col > 7, bottom = c.row > 7;
  return {right ? x + far : x + 20, bottom ? y + far : y + 20};
}

TEST_F(WindowScreenshot, IsSavedWithTheCanvasShapeAtTheWindowScale) {
  for (Shot* shot : {full, half}) {
    ASSERT_EQ(shot->exitCode, 0);
    ASSERT_NE(shot->surface, nullptr);
  }
  EXPECT_EQ(full->surface->w, 720);
  EXPECT_EQ(full->surface->h, 1280);
  EXPECT_EQ(half->surface->w, 360);
  EXPECT_EQ(half->surface->h, 640);
}

TEST_F(WindowScreenshot, BaseCornersShowTheSlotColours) {
  for (Shot* shot : {full, half}) {
    ASSERT_NE(shot->surface, nullptr);
    for (int slot = 0; slot < 4; ++slot) {
      Color seen = shot->At(BaseCorner(slot));
      EXPECT_TRUE(Near(seen, rules::SlotColor(slot), 40))
          << "slot " << slot << " at width " << shot->surface->w << ": " << Describe(seen) << " vs "
          << Describe(rules::SlotColor(slot));
    }
  }
}

TEST_F(WindowScreenshot, BoardCentreAndARingSquareAreWhereTheLayoutPutsThem) {
  ASSERT_NE(full->surface, nullptr);
  // The centre's golden star, and the white corner of a plain ring square (a pawn may stand on it,
  // but it does not reach the corner).
  EXPECT_TRUE(Near(full->At(BoardLayout::Center()), {245, 190, 30, 255}, 40))
      << Describe(full->At(BoardLayout::Center()));
  Vec2 square = BoardLayout::CellPosition(BoardLayout::Ring()[2]);
  Color corner = full->At({square.x + 20, square.y - 20});
  EXPECT_TRUE(Near(corner, {255, 255, 255, 255}, 20)) << Describe(corner);
  // Start squares carry their slot's colour.
  for (int slot = 0; slot < 4; ++slot) {
    Vec2 start = BoardLayout::CellPosition(BoardLayout::Ring()[size_t(BoardLayout::StartIndex(slot))]);
    Color seen = full->At({start.x - 18, start.y + 18});
    EXPECT_TRUE(Near(seen, rules::SlotColor(slot), 40)) << "start of slot " << slot << ": " << Describe(seen);
  }
}

TEST_F(WindowScreenshot, LocalSeatPanelIsDrawnInTheLocalSlotColour) {
  ASSERT_NE(full->surface, nullptr);
  Vec2 avatar = scenes::GameSceneLayout::AvatarPosition(0);
  // The avatar frame's ring, on the side away from the die.
  float ring = scenes::GameSceneLayout::kAvatarSize * 0.46f;
  Color frame = full->At({avatar.x - ring, avatar.y});
  EXPECT_TRUE(Near(frame, rules::SlotColor(0), 45)) << Describe(frame);
  // The picture inside the frame is drawn (not the bare backdrop).
  Color backdrop = full->At({360, 262});
  EXPECT_FALSE(Near(full->At(avatar), backdrop, 12)) << Describe(full->At(avatar));
  // The local die is on screen: a grey-white face (darkened while it may not roll), not the backdrop.
  Color die = full->At(scenes::GameSceneLayout::DicePosition(0) + Vec2{0, -30});
  EXPECT_FALSE(Near(die, backdrop, 12)) << Describe(die);
  EXPECT_TRUE(std::abs(die.r - die.g) < 16 && std::abs(die.g - die.b) < 16 && die.r > 90) << Describe(die);
}

TEST_F(WindowScreenshot, AClickOnAnOpponentsAvatarOpensTheInformationWindow) {
  ASSERT_EQ(info->exitCode, 0);
  ASSERT_NE(info->surface, nullptr);
  EXPECT_EQ(info->surface->w, 360) << "only the canvas is saved, not the bars";
  // The window's deep blue body below its picture, and the board corner darkened by the backdrop.
  Color body = info->At({360, 1000 - 120});
  EXPECT_TRUE(body.b > body.r + 40 && body.b > 70 && body.r < 90) << Describe(body);
  Color corner = info->At(BaseCorner(1)), red = rules::SlotColor(1);
  EXPECT_LT(corner.r, red.r / 2) << Describe(corner);
}

TEST_F(WindowScreenshot, PawnsHaveLeftTheirBases) {
  ASSERT_NE(full->surface, nullptr);
  // An empty base place shows its pale ring colour at its centre; a pawn there covers it.
  int emptyPlaces = 0;
  for (int slot = 0; slot < 4; ++slot) {
    Color pale = rules::SlotColor(slot);
    pale = {static_cast<unsigned char>(pale.r + (255 - pale.r) * 0.55f),
            static_cast<unsigned char>(pale.g + (255 - pale.g) * 0.55f),
            static_cast<unsigned char>(pale.b + (255 - pale.b) * 0.55f), 255};
    for (Vec2 place : BoardLayout::BasePositions(slot))
      if (Near(full->At({place.x, place.y + 4}), pale, 14)) ++emptyPlaces;
  }
  EXPECT_GE(emptyPlaces, 1);
}

}  // namespace
