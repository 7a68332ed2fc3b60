#include "app/App.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/SceneSetup.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "render/null/NullAudioBackend.h"
#include "render/null/NullRenderer.h"
#if LUDO_WITH_SDL
#ifdef __EMSCRIPTEN__
#include "render/sdl/BrowserPlatform.h"
#else
#include "render/sdl/DesktopPlatform.h"
#endif
#include "render/sdl/SdlAudioBackend.h"
#include "render/sdl/SdlRenderer.h"
#endif

namespace app {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
// Without vsync (or where it is not honoured) the loop would spin; frames come at most this often.
constexpr double kMinFrameSeconds = 1.0 / 144.0;

double CpuMs(clockid_t which) {
  timespec ts{};
  clock_gettime(which, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Resident memory in MB from /proc (VmRSS now, VmHWM the peak).
double MemoryMb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

}  // namespace

App::App(AppOptions o) : options(std::move(o)), engine(std::make_unique<engine::Engine>()) {}

App::~App() {
  // Scenes go before the renderer and audio they may still reference.
  engine->DestroyAllNow();
  engine.reset();
  renderer.reset();
}

bool App::OpenOutputs() {
  if (options.headless) {
    renderer = std::make_unique<render::NullRenderer>();
    engine->SetAudio(std::make_unique<engine::Audio>(std::make_unique<render::NullAudioBackend>()));
    return true;
  }
#if LUDO_WITH_SDL
  render::WindowOptions window;
  window.vsync = !options.FixedStep();
  window.width = options.windowWidth;
  window.height = options.windowHeight;
  if (options.benchFrames > 0 && window.width == 0) {
    window.width = 720;
    window.height = 1280;
  }
  std::string error;
  auto sdlWindow = render::SdlWindow::Open(window, error);
  if (!sdlWindow) {
    std::cerr << "ludo: no display to open a window on (" << error << "); run ludo --headless to play without one\n";
    return false;
  }
  auto sdl = std::make_unique<render::SdlRenderer>(std::move(sdlWindow));
  engine->SetAudio(std::make_unique<engine::Audio>(std::make_unique<render::SdlAudioBackend>()));
#ifdef __EMSCRIPTEN__
  engine->SetPlatform(std::make_unique<render::BrowserPlatform>(*sdl, *engine));
#else
  engine->SetPlatform(
      std::make_unique<render::DesktopPlatform>(*sdl, *engine, render::DesktopPlatform::DefaultStorageDir()));
#endif
  renderer = std::move(sdl);
  return true;
#else
  std::cerr << "ludo: this build has no window client; run ludo --headless\n";
  return false;
#endif
}

int App::Run() {
  if (!Start()) return exitCode;
  while (true) {
    double wallStart = WallMs();
    if (!Frame()) break;
    if (!options.FixedStep()) {
      double spent = (WallMs() - wallStart) / 1000.0;
      if (spent < kMinFrameSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(kMinFrameSeconds - spent));
    }
  }
  return exitCode;
}

bool App::Start() {
  if (options.help) {
    std::cout << UsageText();
    exitCode = 0;
    return false;
  }
  if (!OpenOutputs()) {
    exitCode = 2;
    return false;
  }
  engine->random().Seed(options.seed);
  SceneSetup::RegisterAll(*engine, options);
  std::string error;
  if (!SceneSetup::Start(*engine, options, error)) {
    std::cerr << "ludo: " << error << "\n";
    exitCode = 1;
    return false;
  }
  engine->Step(0);  // the scene load takes effect at the end of a frame
  return true;
}

bool App::Frame() {
  double wallStart = WallMs(), cpuStart = CpuMs(CLOCK_THREAD_CPUTIME_ID),
         processStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
  for (auto& click : options.clicks)
    if (click.at >= 0 && engine->time() + 1e-9 >= click.at) {
      renderer->InjectClick(*engine, {click.x, click.y});
      click.at = -1;  // done
    }
  if (!renderer->PumpEvents(*engine) || engine->platform().quitRequested) return false;
  engine->Step(options.FixedStep() ? kFixedFrame : realClock.Tick());
  if (options.screenshotAfter >= 0 && engine->time() + 1e-9 >= options.screenshotAfter) {
    bool saved = renderer->SaveScreenshot(*engine, options.screenshotFile);
    if (saved)
      engine::Log::Info("screenshot: saved " + options.screenshotFile);
    else
      std::cerr << "ludo: could not save the screenshot to " << options.screenshotFile
                << (options.headless ? " (there is no window with --headless)" : "") << "\n";
    exitCode = saved ? 0 : 1;
    return false;
  }
  renderer->RenderFrame(*engine);
  if (options.benchFrames > 0) {
    stats.Add(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart, CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart,
              WallMs() - wallStart);
    if (int(stats.count()) >= options.benchFrames) {
      FinishBenchmark();
      return false;
    }
  }
  if (options.runSeconds >= 0 && engine->time() >= options.runSeconds) return false;
  return true;
}

void App::FinishBenchmark() {
  char rss[64], peak[64];
  std::snprintf(rss, sizeof rss, "%.1f", MemoryMb("VmRSS"));
  std::snprintf(peak, sizeof peak, "%.1f", MemoryMb("VmHWM"));
  std::cout << stats.Json({{"seats", std::to_string(options.demoSeats)},
                           {"headless", options.headless ? "true" : "false"},
                           {"rss_mb", rss},
                           {"peak_rss_mb", peak}})
            << std::endl;
}

}  // namespace app
