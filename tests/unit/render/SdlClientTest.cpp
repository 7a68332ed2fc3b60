// The window client on SDL's dummy video driver: input mapping, drawing checked on the
// screenshot, sound without a device, and the desktop platform's screenshot path.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/BackHandler.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Widgets.h"
#include "render/sdl/DesktopPlatform.h"
#include "render/sdl/SdlAudioBackend.h"
#include "render/sdl/SdlRenderer.h"
#include "render/sdl/TextPainter.h"

using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Vec2;

namespace {

// A 400 x 640 window: the canvas is drawn at half size with 20-pixel bars left and right.
class SdlClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables must be set before the window opens, because SDL reads them when it picks its
    // drivers.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);  // no GL driver to load: the pictures are the same
    render::WindowOptions options;
    options.width = 400;
    options.height = 640;
    options.vsync = false;
    std::string error;
    auto window = render::SdlWindow::Open(options, error);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // renderer without checking it.
    ASSERT_NE(window, nullptr) << error;
    renderer = std::make_unique<render::SdlRenderer>(std::move(window));
    renderer->RenderFrame(engine);  // places the canvas
    // The process id keeps test processes that run side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("ludo-render-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Clears the scene while the renderer and the engine both still exist; the members themselves
    // are destroyed after TearDown.
    engine.DestroyAllNow();
    std::filesystem::remove_all(dir);
  }

  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  static void Click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    Push(e);
  }
  static void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    Push(e);
  }
  GameObject* Picture(const std::string& key, Vec2 at, Vec2 size, Color tint = {255, 255, 255, 255}) {
    GameObject* o = engine.CreateObject(key);
    o->transform.position = at;
    o->transform.size = size;
    auto* image = o->AddComponent<engine::Image>();
    image->sprite = key;
    image->color = tint;
    return o;
  }
  /// Saves a screenshot and loads it back as RGBA.
  SDL_Surface* Shot() {
    std::string file = (dir / "shot.png").string();
    EXPECT_TRUE(renderer->SaveScreenshot(engine, file));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
  }
  /// The screenshot pixel at a canvas point (the shot is the canvas at half size).
  static Color At(SDL_Surface* s, Vec2 canvas) {
    const auto* p = static_cast<const uint8_t*>(s->pixels) + int(canvas.y / 2) * s->pitch + int(canvas.x / 2) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // Declared before the renderer and so destroyed after it. It shares its name with the namespace,
  // but engine::Image and the like still work because a name before "::" is never looked up as a
  // variable.
  Engine engine;
  std::unique_ptr<render::SdlRenderer> renderer;
  std::filesystem::path dir;
};

TEST_F(SdlClient, ClickTapsTheButtonUnderItThroughTheLetterbox) {
  GameObject* o = engine.CreateObject("button");
  o->transform.position = {600, 1000};
  o->transform.size = {100, 100};
  int clicks = 0;
  o->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  // The way back is (320 - 20) / 0.5 = 600 and 500 / 0.5 = 1000, the centre of a button that spans
  // 550 to 650 across.
  Click(20 + 300, 500);  // canvas (600, 1000)
  ASSERT_TRUE(renderer->PumpEvents(engine));
  EXPECT_EQ(clicks, 1);
  Click(20 + 200, 500);  // canvas (400, 1000): beside it
  Click(10, 500);        // in the bar
  // Neither click may count: x 400 is left of the button, and window x 10 maps to canvas -20.
  renderer->PumpEvents(engine);
  EXPECT_EQ(clicks, 1);
}

TEST_F(SdlClient, TypingGoesToTheFocusedFieldAndEnterEndsTheEdit) {
  auto* field = engine.CreateObject("field")->AddComponent<engine::InputField>();
  std::string ended;
  field->onEndEdit.AddListener([&](const std::string& text) { ended = text; });
  Type("ab");  // nothing has the focus yet: dropped
  renderer->PumpEvents(engine);
  EXPECT_EQ(field->text(), "");
  engine.SetFocus(field);
  // The four inputs wait in the queue and one pump handles them in order: "ab", then "a", then
  // "ac", then the end of the edit.
  Type("ab");
  Key(SDLK_BACKSPACE);
  Type("c");
  Key(SDLK_RETURN);
  renderer->PumpEvents(engine);
  EXPECT_EQ(field->text(), "ac");
  EXPECT_EQ(ended, "ac");
  // Enter must also give up the focus, or later typing would still reach the field.
  EXPECT_EQ(engine.focusedField(), nullptr);
}

TEST_F(SdlClient, TheKeysOfAnyTextBoxEditAtTheCaretAndTabMovesToTheNextField) {
  auto* email = engine.CreateObject("email")->AddComponent<engine::InputField>();
  auto* password = engine.CreateObject("password")->AddComponent<engine::InputField>();
  password->contentType = engine::InputContentType::Password;
  password->characterLimit = 6;
  Key(SDLK_TAB);  // nothing focused: the first field
  Type("ac");
  Key(SDLK_LEFT);
  Type("b");
  Key(SDLK_HOME);
  Type(">");
  Key(SDLK_END);
  Key(SDLK_LEFT, KMOD_LSHIFT);
  Key(SDLK_DELETE);
  renderer->PumpEvents(engine);
  EXPECT_EQ(email->text(), ">ab");
  Key(SDLK_a, KMOD_LCTRL);
  Key(SDLK_c, KMOD_LCTRL);
  Key(SDLK_TAB);
  Key(SDLK_v, KMOD_LCTRL);  // the e-mail's copy pasted into the password
  Key(SDLK_v, KMOD_LCTRL);
  Key(SDLK_v, KMOD_LCTRL);  // the limit cuts it, and the field says so
  renderer->PumpEvents(engine);
  EXPECT_EQ(engine.focusedField(), password);
  EXPECT_EQ(password->text(), ">ab>ab");
  EXPECT_EQ(password->notice(), "Pasted text cut to 6 characters");
  Key(SDLK_a, KMOD_LCTRL);
  Key(SDLK_x, KMOD_LCTRL);  // a password is never copied out, nor cut
  Key(SDLK_TAB, KMOD_LSHIFT);
  renderer->PumpEvents(engine);
  EXPECT_EQ(password->text(), ">ab>ab");
  EXPECT_EQ(engine.focusedField(), email);
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, ">ab");
  SDL_free(clip);
}

TEST_F(SdlClient, EscapeIsTheBackControlAndNeverClosesTheWindowByItself) {
  GameObject* screen = engine.CreateObject("screen");
  int backs = 0;
  screen->AddComponent<engine::BackHandler>()->onBack.AddListener([&] { ++backs; });
  auto* field = engine.CreateObject("field")->AddComponent<engine::InputField>();
  engine.SetFocus(field);
  Key(SDLK_ESCAPE);  // first it leaves the field
  EXPECT_TRUE(renderer->PumpEvents(engine));
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(engine.focusedField(), nullptr);
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(renderer->PumpEvents(engine));
  EXPECT_EQ(backs, 1);
  engine.Destroy(screen);
  engine.Step(0.01);
  Key(SDLK_ESCAPE);  // no screen takes it: nothing happens (only a question ends the game)
  EXPECT_TRUE(renderer->PumpEvents(engine));
  EXPECT_FALSE(engine.platform().quitRequested);
  EXPECT_EQ(backs, 1);
}

TEST_F(SdlClient, DrawsTintsFillsTextsAndEmojiWhereTheCanvasPutsThem) {
  Picture("panel", {200, 300}, {200, 200}, {220, 40, 40, 255});
  GameObject* ring = Picture("timer_ring", {360, 700}, {300, 300}, {40, 200, 60, 255});
  ring->GetComponent<engine::Image>()->fillMethod = engine::FillMethod::Radial360;
  ring->GetComponent<engine::Image>()->fillAmount = 0.25f;  // twelve to three o'clock
  GameObject* label = engine.CreateObject("label");
  label->transform.position = {540, 300};
  label->transform.size = {300, 120};
  auto* text = label->AddComponent<engine::Text>();
  text->text = "HHHH";
  text->fontSize = 90;
  text->bold = true;
  Picture("emoji:0", {360, 1050}, {200, 200});
  SDL_Surface* shot = Shot();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 360);
  EXPECT_EQ(shot->h, 640);
  // No object reaches (40, 40), so this is the plain background that the unfilled part of the ring
  // is compared with.
  Color backdrop = At(shot, {40, 40});
  Color panel = At(shot, {200, 300});
  EXPECT_GT(panel.r, 170);
  EXPECT_LT(panel.g, 60);
  // The ring's middle lies at 0.45 of its size, 135 units from the centre. At 45 degrees that is
  // about 95 units along each axis, which gives (455, 605) for the filled quarter and (265, 795)
  // for the opposite one. Smaller y is higher up.
  float r = 300 * 0.45f * 0.7071f;  // the ring's radius at 45 degrees
  Color filled = At(shot, {360 + r, 700 - r}), empty = At(shot, {360 - r, 700 + r});
  EXPECT_GT(filled.g, 150);
  EXPECT_LT(filled.r, 90);
  EXPECT_EQ(empty.r, backdrop.r);
  EXPECT_EQ(empty.g, backdrop.g);
  int white = 0, yellow = 0;
  // Steps of 2 canvas units visit each screenshot pixel of the area once. Counting pixels instead
  // of probing one point keeps the test independent of the exact glyph shapes.
  for (int y = 240; y < 360; y += 2)
    for (int x = 400; x < 680; x += 2) {
      Color c = At(shot, {float(x), float(y)});
      white += c.r > 220 && c.g > 220 && c.b > 220;
    }
  for (int y = 960; y < 1140; y += 2)
    for (int x = 270; x < 450; x += 2) {
      Color c = At(shot, {float(x), float(y)});
      // Strong red and green with little blue is yellow; an emoji drawn in a single white or grey
      // tone would not pass.
      yellow += c.r > 200 && c.g > 150 && c.b < 100;
    }
  EXPECT_GT(white, 100) << "the text was not drawn";
  EXPECT_GT(yellow, 100) << "the emoji was not drawn in colour";
  SDL_FreeSurface(shot);
}

TEST_F(SdlClient, TheArrowPointsAtTheDieItStandsBeside) {
  GameObject* die = Picture("dice_face:3", {300, 640}, {100, 100});
  GameObject* arrow = Picture("arrow", {150, 0}, {100, 100});
  arrow->SetParent(die);
  // Set again after the change of parent so that it is the offset from the die: the arrow's centre
  // lands at 300 + 150 = 450.
  arrow->transform.position = {150, 0};  // right of the die: the arrow must point left
  SDL_Surface* shot = Shot();
  ASSERT_NE(shot, nullptr);
  Color backdrop = At(shot, {40, 40});
  // Both points lie 25 units above the arrow's middle line, 10 to either side of its centre. At
  // that height the wide head covers the point on the die's side, while the narrow shaft does not
  // reach the other.
  Color head = At(shot, {450 - 10, 640 - 25}), beside = At(shot, {450 + 10, 640 - 25});
  EXPECT_NE(head.r, backdrop.r) << "the arrow's head is on the die's side";
  EXPECT_EQ(beside.r, backdrop.r) << "only the narrow shaft is on the far side";
  SDL_FreeSurface(shot);
}

TEST_F(SdlClient, ScrollListContentShowsOnlyInsideTheList) {
  GameObject* list = engine.CreateObject("list");
  list->transform.position = {360, 400};
  list->transform.size = {400, 200};
  list->AddComponent<engine::LayoutGroup>()->scrollable = true;
  GameObject* entry = engine.CreateObject("entry", list);
  entry->transform.position = {0, 100};  // its lower half hangs out of the list
  entry->transform.size = {200, 200};
  auto* image = entry->AddComponent<engine::Image>();
  image->sprite = "plain";  // a key without art: a rounded rectangle in the tint
  image->color = {230, 30, 30, 255};
  SDL_Surface* shot = Shot();
  ASSERT_NE(shot, nullptr);
  // The list spans y 300 to 500 and the entry 400 to 600. So y 460 lies in both, while y 560 lies
  // in the entry but below the list.
  EXPECT_GT(At(shot, {360, 460}).r, 200) << "inside the list";
  EXPECT_EQ(At(shot, {360, 560}).r, At(shot, {40, 40}).r) << "below the list: clipped";
  SDL_FreeSurface(shot);
}

TEST_F(SdlClient, ScreenshotsWithARelativePathGoToTheAppStorage) {
  // The storage folder is not created by the test, so saving there also depends on the platform
  // code making it.
  render::DesktopPlatform platform(*renderer, engine, (dir / "storage").string());
  Picture("board", {360, 640}, {720, 720});
  EXPECT_TRUE(platform.CaptureScreenshot("board.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "storage" / "board.png"));
  platform.Vibrate();  // a no-op on the desktop
  EXPECT_EQ(platform.vibrations, 0);
}

TEST_F(SdlClient, AFrameIsDueOnlyWhenThePictureChangedOrMoves) {
  GameObject* label = engine.CreateObject("label");
  label->transform.size = {300, 60};
  auto* text = label->AddComponent<engine::Text>();
  text->text = "Menu";
  engine.Step(0);
  // Look compares the scene with the last frame drawn. SetUp drew an empty scene, so the new label
  // counts as a change.
  EXPECT_TRUE(renderer->Look(engine).changed) << "never shown yet";
  renderer->RenderFrame(engine);
  engine.Step(0.5);
  auto still = renderer->Look(engine);
  EXPECT_FALSE(still.changed) << "time alone changes nothing on a still screen";
  EXPECT_FALSE(still.animating);
  EXPECT_TRUE(still.visible);

  // Each kind of change shows in the next look, and is drawn away by the next frame.
  const std::function<void()> changes[] = {
      [&] { text->text = "Menu!"; },
      [&] {
        text->color = {200, 0, 0, 255};
      },
      [&] {
        label->transform.position = {10, 0};
      },
      [&] {
        Picture("board", {360, 640}, {100, 100});
      },
      [&] { label->SetActive(false); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_TRUE(renderer->Look(engine).changed) << "change " << i;
    renderer->RenderFrame(engine);
    // The frame just drawn becomes the new basis for comparison. If it did not, a still screen
    // would be drawn again and again.
    EXPECT_FALSE(renderer->Look(engine).changed) << "change " << i;
  }
  // A pulsing ring moves by itself, so frames keep coming while it shows.
  Picture("highlight_ring", {100, 100}, {80, 80});
  // Draws the new ring first, so what remains for the next look is its own movement and not its
  // arrival.
  renderer->RenderFrame(engine);
  EXPECT_TRUE(renderer->Look(engine).animating);
}

TEST_F(SdlClient, AMinimisedWindowPausesTheAppAndIsDrawnAgainWhenRestored) {
  auto window = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Push(e);
  };
  // Handles the events left from opening the window and draws once, so the checks below see the
  // effect of the minimise and restore events alone.
  renderer->PumpEvents(engine);
  renderer->RenderFrame(engine);
  renderer->Look(engine);  // takes the first exposure
  window(SDL_WINDOWEVENT_MINIMIZED);
  renderer->PumpEvents(engine);
  EXPECT_TRUE(engine.platform().paused());
  EXPECT_FALSE(renderer->Look(engine).visible);
  window(SDL_WINDOWEVENT_RESTORED);
  renderer->PumpEvents(engine);
  EXPECT_FALSE(engine.platform().paused());
  auto back = renderer->Look(engine);
  EXPECT_TRUE(back.visible);
  // The scene is the same as in the last frame, so the change can come from the restore alone.
  EXPECT_TRUE(back.changed) << "the restored window needs its picture again";
}

TEST_F(SdlClient, AWakeFromAnotherThreadEndsTheWaitForEvents) {
  // Empties the queue first; an event left from opening the window would make the check below pass
  // by itself.
  renderer->PumpEvents(engine);
  std::thread other([] { render::SdlInput::WakeFromAnyThread(); });
  // Joining before the check guarantees that the other thread has already sent its wake-up.
  other.join();
  // With a null pointer SDL reports a waiting event but leaves it in the queue, so the pump below
  // can still take it. A timeout of 0 keeps the test from blocking.
  EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 0), 1) << "the wake-up is queued as an event";
  renderer->PumpEvents(engine);
  EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 0), 0) << "and taken by the next pump";
}

TEST(TextureCache, KeepsWholeSizesAndSharesRoundedUpOnesForFractions) {
  struct Case {
    float pixels;
    int texture;
  };
  // Whole sizes keep their exact texture. Fractions round up to a coarser size, 100.2 to 104 and
  // not 101, so a picture that grows smoothly reuses textures. The ends are bounded too: 0.2 still
  // gets 2 pixels, and 5000 is held at 2048.
  const Case cases[] = {{36, 36},      {720, 720},    {35.99f, 36}, {30.4f, 32},
                        {100.2f, 104}, {300.5f, 304}, {0.2f, 2},    {5000, 2048}};
  for (const auto& c : cases) EXPECT_EQ(render::TextureCache::Quantize(c.pixels), c.texture) << c.pixels;
}

TEST(SdlAudio, WithoutADeviceItStaysSilent) {
  // SDL knows no driver of this name, so opening the device fails as it would on a machine without
  // sound.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  render::SdlAudioBackend audio;
  EXPECT_FALSE(audio.available());
  // Play and the volume setter must simply return without a device, so callers need not ask
  // available() first.
  audio.Play("step", 1.0f);
  audio.SetMasterVolume(0.3f);
  // The environment belongs to the whole process, so the setting is removed before other tests
  // run.
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudio, PlaysSynthesisedClipsAtTheMasterVolume) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    // The inner block destroys the backend before the driver setting is removed below.
    render::SdlAudioBackend audio;
    ASSERT_TRUE(audio.available());
    audio.Play("capture", 1.0f);
    // Channel -1 asks SDL_mixer how many channels are playing.
    EXPECT_GE(Mix_Playing(-1), 1);
    // An unknown clip name must be harmless, since the backend is used again right after it.
    audio.Play("no_such_clip", 1.0f);
    audio.SetMasterVolume(0.5f);
    // A volume of -1 asks without changing anything, and channel -1 gives the average over the
    // channels. Half of MIX_MAX_VOLUME, 128, is 64.
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME / 2);
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

TEST(TextPainter, AnOutlinedTextBreaksItsLinesWhereThePlainTextDoes) {
  // The outline is drawn under the text: with lines of its own it would show as a shifted copy.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  {
    render::TextPainter painter(r);
    ASSERT_TRUE(painter.ready());
    const std::string text = "You play as a guest: signing out loses this account and its coins for good.";
    for (int width = 150; width <= 420; width += 3) {
      const int outline = 2;
      render::TextTexture plain = painter.Text(text, 26, false, width, 1);
      render::TextTexture outlined = painter.Text(text, 26, false, width, 1, outline);
      ASSERT_TRUE(plain.texture && outlined.texture);
      EXPECT_NEAR(outlined.height - plain.height, 2 * outline, 2) << "other lines at a width of " << width;
    }
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
