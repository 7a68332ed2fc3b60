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
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "render/CanvasSize.h"
#include "render/sdl/BrowserPlatform.h"
#else
#include "render/sdl/DesktopPlatform.h"
#endif
#endif

namespace app {

#if LUDO_WITH_SDL && defined(__EMSCRIPTEN__)
namespace {

/// The page's canvas height: the design's, or as much more as the screen is taller than the
/// design's shape (a phone in portrait), so the canvas takes the screen's whole shape. Capped, so
/// a sliver of a window does not pull the screens' rows apart without end.
int PageCanvasHeight() {
  double shape = EM_ASM_DOUBLE({ return window.innerHeight / Math.max(1, window.innerWidth); });
  double height = std::clamp(render::kCanvasWidth * shape, double(render::kCanvasHeight), 1.5 * render::kCanvasHeight);
  return int(std::lround(height));
}

}  // namespace
#endif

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
  // The canvas is the game's own width and the screen's shape; the page scales it to the screen.
  if (window.width == 0) {
    window.width = 720;
    window.height = PageCanvasHeight();
  }
#else
  if (options.benchFrames > 0 && window.width == 0) {
    window.width = 720;
    window.height = 1280;
  }
#endif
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
#ifdef __EMSCRIPTEN__
  // A canvas taller than the design gives its extra height to the screens' layout.
  sdlWindow->SetCanvasHeight(float(window.height));
  engine.SetViewHeight(render::kCanvasHeight, float(window.height));
#endif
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
