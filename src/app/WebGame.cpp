#include "app/WebGame.h"

#include "app/SceneSetup.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/FramePacer.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SecureStore.h"
#include "render/sdl/BrowserPlatform.h"
#include "render/sdl/SdlAudioBackend.h"
#include "render/sdl/SdlRenderer.h"
#include "render/sdl/SdlWindow.h"

namespace app {
namespace {
// A frame never advances game time by more than this (a tab in the background gets no frames).
constexpr double kLongestFrame = 0.1;
}  // namespace

WebGame::WebGame(AppOptions o) : options(std::move(o)), engine(std::make_unique<engine::Engine>()) {}

WebGame::~WebGame() {
  // Scenes go before the renderer and audio they may still reference.
  engine->DestroyAllNow();
  engine.reset();
  renderer.reset();
}

bool WebGame::Start(std::string& error) {
  std::string home = render::BrowserPlatform::kStorageDir;
  render::WindowOptions window;
  // The canvas is the game's own size; the page scales it to the screen.
  window.width = options.windowWidth > 0 ? options.windowWidth : 720;
  window.height = options.windowHeight > 0 ? options.windowHeight : 1280;
  std::string why;
  auto sdlWindow = render::SdlWindow::Open(window, why);
  if (!sdlWindow) {
    error = "the page could not draw (" + why + "); this browser may have WebGL turned off";
    return false;
  }
  auto sdl = std::make_unique<render::SdlRenderer>(std::move(sdlWindow));
  auto platform = std::make_unique<render::BrowserPlatform>(*sdl, *engine);
  engine->SetPrefs(std::make_unique<engine::PlayerPrefs>(home + "/prefs.txt"));
  engine->SetSecureStore(std::make_unique<engine::SecureStore>(home + "/secure"));
  engine->SetAudio(std::make_unique<engine::Audio>(std::make_unique<render::SdlAudioBackend>()));
  engine->SetPlatform(std::move(platform));
  renderer = std::move(sdl);

  engine->random().Seed(options.seed.value_or(AppOptions::kToolSeed));
  SceneSetup::RegisterAll(*engine, options);
  if (!SceneSetup::Start(*engine, options, error)) return false;
  engine->Step(0);  // the scene load takes effect at the end of a frame
  return true;
}

bool WebGame::Frame() {
  if (!renderer->PumpEvents(*engine) || engine->platform().quitRequested) return false;
  engine->Step(realClock.Tick(kLongestFrame) * options.timeScale);
  if (engine->platform().quitRequested) return false;
  if (engine::FramePacer::ShouldDraw(renderer->Look(*engine))) renderer->RenderFrame(*engine);
  return true;
}

}  // namespace app
