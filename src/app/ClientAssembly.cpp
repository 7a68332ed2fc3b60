#include "app/ClientAssembly.h"

#include <filesystem>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"
#include "render/null/NullAudioBackend.h"
#include "render/null/NullRenderer.h"
#include "shell/EmbeddedServer.h"
#include "state/GameManager.h"
#if LUDO_WITH_SDL
#include "render/sdl/SdlAudioBackend.h"
#include "render/sdl/SdlRenderer.h"
#ifdef __EMSCRIPTEN__
#include "render/sdl/BrowserPlatform.h"
#else
#include "render/sdl/DesktopPlatform.h"
#endif
#endif

namespace app {

std::string ClientAssembly::HomeDir(const AppOptions& options) {
  return options.home.empty() ? shell::EmbeddedServer::DataDir() : options.home;
}

bool ClientAssembly::Assemble(engine::Engine& engine, const AppOptions& options,
                              std::unique_ptr<render::Renderer>& renderer, std::string& error) {
  std::string home = HomeDir(options);
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (ec) {
    error = "cannot create the data folder " + home + " (" + ec.message() +
            "); pass --home DIR with a folder you may write";
    return false;
  }
  engine.SetPrefs(std::make_unique<engine::PlayerPrefs>(home + "/prefs.txt"));
  engine.SetSecureStore(std::make_unique<engine::SecureStore>(home + "/secure"));
  // Refereed matches' records, for `ludo verify FILE`.
  state::GameManager::Instance().matchRecordDir = home + "/matches";
  if (options.headless) {
    renderer = std::make_unique<render::NullRenderer>();
    engine.SetAudio(std::make_unique<engine::Audio>(std::make_unique<render::NullAudioBackend>()));
    auto platform = std::make_unique<engine::Platform>();
    platform->storageDir = home;
    engine.SetPlatform(std::move(platform));
    return true;
  }
#if LUDO_WITH_SDL
  render::WindowOptions window;
  window.vsync = !options.FixedStep();
  window.width = options.windowWidth;
  window.height = options.windowHeight;
#ifdef __EMSCRIPTEN__
  // The canvas is the game's own size; the page scales it to the screen.
  if (window.width == 0) {
#else
  if (options.benchFrames > 0 && window.width == 0) {
#endif
    window.width = 720;
    window.height = 1280;
  }
  std::string why;
  auto sdlWindow = render::SdlWindow::Open(window, why);
  if (!sdlWindow) {
#ifdef __EMSCRIPTEN__
    error = "the page could not draw (" + why + "); this browser may have WebGL turned off";
#else
    error = "no display to open a window on (" + why + "); run ludo --headless --autopilot PLAN to play without one";
#endif
    return false;
  }
  auto sdl = std::make_unique<render::SdlRenderer>(std::move(sdlWindow));
  engine.SetAudio(std::make_unique<engine::Audio>(std::make_unique<render::SdlAudioBackend>()));
#ifdef __EMSCRIPTEN__
  engine.SetPlatform(std::make_unique<render::BrowserPlatform>(*sdl, engine));
#else
  engine.SetPlatform(std::make_unique<render::DesktopPlatform>(*sdl, engine, home));
#endif
  renderer = std::move(sdl);
  return true;
#else
  error = "this build has no window client; run ludo --headless --autopilot PLAN";
  return false;
#endif
}

}  // namespace app
