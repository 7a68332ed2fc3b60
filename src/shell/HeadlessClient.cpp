#include "shell/HeadlessClient.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SecureStore.h"
#include "render/Renderer.h"
#include "rules/ITableController.h"
#include "scenes/GameScene.h"
#include "services/RealtimeClient.h"
#include "shell/Autopilot.h"
#include "shell/EmbeddedServer.h"
#include "shell/OnlineClient.h"
#include "shell/scenes/AdOverlay.h"
#include "shell/scenes/OnlineScenes.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace shell {

namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

uint64_t SystemSeed() {
  uint64_t seed = 0;
  if (sodium_init() >= 0) randombytes_buf(&seed, sizeof seed);
  return seed;
}

/// Advances the game by one step of the loop; returns whether the loop then waits for the next
/// wall-clock frame. Without a window, during a match that no other device shares (an offline
/// table, or an online room where this player is the only person among bots), nothing outside
/// this process has to agree with its clock: game time jumps straight to the next timer or tween
/// end. Everywhere else (the menus, rooms with other players, whose devices all run on wall time)
/// game time follows the wall clock times the time scale.
bool AdvanceGameTime(engine::Engine& engine, engine::RealClock& clock, double timeScale, bool windowed) {
  double wall = clock.Tick() * timeScale;
  const auto& gm = state::GameManager::Instance();
  bool onlyPerson = gm.offlineMode || (gm.realtime != nullptr && gm.realtime->PlayerList().size() == 1);
  bool alone = !windowed && onlyPerson && gm.table != nullptr && !gm.table->MatchOver();
  if (alone) {
    double due = engine.NextDueTime();
    if (!std::isinf(due)) {
      engine.Step(std::max(0.0, due - engine.time()));
      return false;
    }
  }
  engine.Step(wall);
  return true;
}

}  // namespace

int RunHeadlessClient(const ClientOptions& options) { return RunClient(options, nullptr); }

int RunClient(const ClientOptions& options, render::Renderer* renderer) {
  std::string error;
  auto plan = ParsePlan(options.autopilot, error);
  if (!plan) {
    PrintLine(R"({"event":"error","what":")" + error + "\"}");
    return 2;
  }
  EmbeddedServer embedded;
  services::net::ServerAddress address;
  if (!options.server.empty()) {
    address = *services::net::ServerAddress::Parse(options.server);
  } else if (auto found = embedded.FindOrStart(EmbeddedServer::DataDir(), error)) {
    address = *found;
  } else {
    PrintLine(R"({"event":"error","what":")" + error + "\"}");
    return 2;
  }

  engine::Engine engine;
  if (!options.home.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.home, ec);
    engine.SetPrefs(std::make_unique<engine::PlayerPrefs>(options.home + "/prefs.txt"));
    engine.SetSecureStore(std::make_unique<engine::SecureStore>(options.home + "/secure"));
  }
  engine.random().Seed(options.seed.value_or(SystemSeed()));
  if (options.twoSeatShow) engine.prefs().SetInt(state::StaticStrings::TwoSeatShowKey, 1);

  OnlineClient client(address);
  RegisterOnlineScenes(engine, client.services());
  scenes::RegisterGameScene(engine);

  engine::GameObject* pilotObject = engine.CreateObject("Autopilot");
  auto* pilot = pilotObject->AddComponent<Autopilot>(*plan, PrintLine, options.stepTimeout);
  if (renderer && !options.screenshotDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshotDir, ec);
    pilot->screenshot = [renderer, &engine, dir = options.screenshotDir](const std::string& name) {
      renderer->SaveScreenshot(engine, dir + "/" + name + ".png");
    };
  }
  if (renderer) AdOverlay::Install(engine);
  engine.scenes().LoadScene("LoginSplash");

  // The frame loop: 60 frames a second of wall time, since the other devices and the server run
  // on wall time too.
  engine::RealClock clock;
  auto next = std::chrono::steady_clock::now();
  const auto frame = std::chrono::microseconds(16667);
  // A termination request ends the loop so the built-in server stops and removes its port file.
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  while (!pilot->finished() && !stopRequested) {
    client.Service();
    if (renderer && !renderer->PumpEvents(engine)) break;
    bool waits = AdvanceGameTime(engine, clock, options.timeScale, renderer != nullptr);
    if (engine.platform().quitRequested) break;
    if (renderer) renderer->RenderFrame(engine);
    next += frame;
    auto now = std::chrono::steady_clock::now();
    if (waits && next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;
    }
  }
  int code = pilot->finished() ? pilot->exitCode() : 0;
  engine.DestroyAllNow();
  return code;
}

}  // namespace shell
