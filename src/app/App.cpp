#include "app/App.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>

#include "app/ClientAssembly.h"
#include "app/OnlineGame.h"
#include "app/SceneSetup.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/FramePacer.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "render/Renderer.h"
#include "rules/ITableController.h"
#include "services/RealtimeClient.h"
#include "services/net/MainThreadQueue.h"
#include "state/GameManager.h"
#if LUDO_WITH_SDL
#include "render/sdl/SdlInput.h"
#endif

namespace app {
namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
// A wall-clock frame never advances game time by more than this, so a stall does not skip the
// game ahead; a rest the loop chose itself may be longer and counts in full.
constexpr double kLongestFrame = 0.1;

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

double CpuMs(clockid_t which) {
  timespec ts{};
  clock_gettime(which, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Resident memory in MB from /proc (VmRSS now, VmHWM the peak).
double MemoryMb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

/// How far the next headless frame may jump in game time, or a negative value when game time must
/// follow the wall clock. While this player is the only person at the table (offline, or online
/// among bots), nothing outside this process has to agree with its clock: game time jumps straight
/// to the next timer or tween end. Everywhere else (the menus, rooms with other players, whose
/// devices all run on wall time) it follows the wall clock times the time scale.
double JumpWhenAloneAtTheTable(engine::Engine& engine) {
  const auto& gm = state::GameManager::Instance();
  bool onlyPerson = gm.offlineMode || (gm.realtime != nullptr && gm.realtime->PlayerList().size() == 1);
  if (!onlyPerson || gm.table == nullptr || gm.table->MatchOver()) return -1;
  double due = engine.NextDueTime();
  if (std::isinf(due)) return -1;  // waiting for the network: wall time, no busy loop
  return std::max(0.0, due - engine.time());
}

}  // namespace

App::App(AppOptions o) : options(std::move(o)), engine(std::make_unique<engine::Engine>()) {}

App::~App() {
  services::net::MainThreadQueue::SetWakeUp(nullptr);
  // Scenes go before the network clients, the renderer and the audio they may still reference.
  engine->DestroyAllNow();
  if (game) game->Stop();
  engine.reset();
  game.reset();
  renderer.reset();
}

int App::Run() {
  if (!Start()) return exitStatus;
  if (options.FixedStep())
    RunFixedFrames();
  else if (options.headless)
    RunHeadlessGame();
  else
    RunWindow();
  return exitStatus;
}

bool App::Start() {
  if (options.help) {
    std::cout << UsageText();
    exitStatus = 0;
    return false;
  }
  std::string error;
  if (!ClientAssembly::Assemble(*engine, options, renderer, error)) {
    std::cerr << "ludo: " << error << "\n";
    exitStatus = 2;
    return false;
  }
  if (options.Tool()) {
    engine->random().Seed(options.seed.value_or(AppOptions::kToolSeed));
    SceneSetup::RegisterAll(*engine, options);
    if (!SceneSetup::Start(*engine, options, error)) {
      std::cerr << "ludo: " << error << "\n";
      exitStatus = 1;
      return false;
    }
  } else {
    game = std::make_unique<OnlineGame>();
    if (!game->Start(*engine, options, options.headless ? nullptr : renderer.get(), error)) {
      if (!options.autopilot.empty()) std::cout << R"({"event":"error","what":")" << error << "\"}" << std::endl;
      std::cerr << "ludo: " << error << "\n";
      exitStatus = 2;
      return false;
    }
  }
#if LUDO_WITH_SDL
  if (!options.headless) services::net::MainThreadQueue::SetWakeUp(&render::SdlInput::WakeFromAnyThread);
#endif
  // A termination request ends the loop, so the built-in server stops and removes its port file.
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  engine->Step(0);  // the scene load takes effect at the end of a frame
  return true;
}

std::optional<double> App::PageFrame(double rested) {
  if (!pagePacer) {
    pagePacer = std::make_unique<engine::FramePacer>(renderer->DisplayRate());
    if (game && game->polling()) pagePacer->longestRest = pagePacer->frameSeconds();
  }
  return RestingFrame(*pagePacer, rested);
}

double App::pageFrameSeconds() const { return pagePacer ? pagePacer->frameSeconds() : 1.0 / 60; }

const std::string& App::activeScene() const { return engine->scenes().activeScene(); }

bool App::Frame(double dt) {
  for (auto& click : options.clicks)
    if (click.at >= 0 && engine->time() + 1e-9 >= click.at) {
      renderer->InjectClick(*engine, {click.x, click.y});
      click.at = -1;  // done
    }
  if (stopRequested || !renderer->PumpEvents(*engine) || engine->platform().quitRequested) return false;
  if (game) game->Service();
  engine->Step(dt);
  if (game && game->finished()) {
    exitStatus = game->exitCode();
    return false;
  }
  if (engine->platform().quitRequested) return false;
  if (options.screenshotAfter >= 0 && engine->time() + 1e-9 >= options.screenshotAfter) {
    bool saved = renderer->SaveScreenshot(*engine, options.screenshotFile);
    if (saved)
      engine::Log::Info("screenshot: saved " + options.screenshotFile);
    else
      std::cerr << "ludo: could not save the screenshot to " << options.screenshotFile << "\n";
    exitStatus = saved ? 0 : 1;
    return false;
  }
  if (options.runSeconds >= 0 && engine->time() >= options.runSeconds) return false;
  return true;
}

double App::NextOptionDeadline() const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& click : options.clicks)
    if (click.at >= 0) next = std::min(next, click.at);
  if (options.screenshotAfter >= 0) next = std::min(next, options.screenshotAfter);
  if (options.runSeconds >= 0) next = std::min(next, options.runSeconds);
  return next;
}

void App::RunWindow() {
  engine::FramePacer pacer(renderer->DisplayRate());
  // An autopilot looks at the screens every frame; it draws only what changed all the same.
  if (game && game->polling()) pacer.longestRest = pacer.frameSeconds();
  double rest = 0;
  while (true) {
    renderer->WaitForEvent(rest);
    std::optional<double> next = RestingFrame(pacer, rest);
    if (!next) return;
    rest = *next;
  }
}

std::optional<double> App::RestingFrame(const engine::FramePacer& pacer, double rested) {
  double frameStart = WallSeconds();
  // The game time since the last frame counts in full up to the rest the loop chose (a stall
  // beyond it does not skip the game ahead).
  double dt = realClock.Tick(std::max(kLongestFrame, rested + kLongestFrame)) * options.timeScale;
  if (!Frame(dt)) return std::nullopt;
  engine::FramePacer::Look look = renderer->Look(*engine);
  if (engine::FramePacer::ShouldDraw(look)) {
    renderer->RenderFrame(*engine);
    if (!drawnOnce) engine::Log::Info("window: first frame drawn");  // the start-up bench waits for it
    drawnOnce = true;
  }
  double untilDue = std::min(engine->NextDueTime(), NextOptionDeadline()) - engine->time();
  return pacer.RestSeconds(look, WallSeconds() - frameStart, untilDue, options.timeScale);
}

void App::RunFixedFrames() {
  while (true) {
    double wallStart = WallSeconds() * 1e3, cpuStart = CpuMs(CLOCK_THREAD_CPUTIME_ID),
           processStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    if (!Frame(kFixedFrame)) return;
    renderer->RenderFrame(*engine);
    if (options.benchFrames > 0) {
      stats.Add(CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart, CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart,
                WallSeconds() * 1e3 - wallStart);
      if (int(stats.count()) >= options.benchFrames) {
        FinishBenchmark();
        return;
      }
    }
  }
}

void App::RunHeadlessGame() {
  // 60 frames a second of wall time, since the other devices and the server run on wall time too.
  auto next = std::chrono::steady_clock::now();
  const auto frame = std::chrono::microseconds(16667);
  while (true) {
    double wall = realClock.Tick() * options.timeScale;
    double jump = JumpWhenAloneAtTheTable(*engine);
    if (!Frame(jump >= 0 ? jump : wall)) break;
    renderer->RenderFrame(*engine);
    next += frame;
    auto now = std::chrono::steady_clock::now();
    if (jump < 0 && next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;
  }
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
