/*
 * Takes the client from parsed options to an exit code, with or without a window. RunClient parses
 * the plan, settles the server address, prepares the engine with its stores, seed and scenes, and
 * then runs frames until the autopilot finishes, the window or the game asks to quit, or a signal
 * arrives. A bad plan or a server that cannot be started ends the run early with a JSON error line
 * and code 2.
 */
#include "shell/HeadlessClient.h"

#include <sodium.h>

#include <chrono>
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
#include "scenes/GameScene.h"
#include "shell/Autopilot.h"
#include "shell/EmbeddedServer.h"
#include "shell/OnlineClient.h"
#include "shell/scenes/AdOverlay.h"
#include "shell/scenes/OnlineScenes.h"
#include "state/StaticStrings.h"

namespace shell {

namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed per line because stdout is block-buffered when it is a pipe, and a program reading the
  // events would otherwise wait.
  std::fflush(stdout);
}

// The handler does no more than set this flag, which the frame loop polls; volatile sig_atomic_t
// is a type that a signal handler may write.
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

uint64_t SystemSeed() {
  uint64_t seed = 0;
  if (sodium_init() >= 0) randombytes_buf(&seed, sizeof seed);
  return seed;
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
  // Declared before the engine and the client, so it is destroyed after them and a server run
  // in-process outlives its own client.
  EmbeddedServer embedded;
  services::net::ServerAddress address;
  std::string identities = options.identities;
  if (!options.server.empty()) {
    address = *services::net::ServerAddress::Parse(options.server);
  } else if (auto found = embedded.FindOrStart(EmbeddedServer::DataDir(), error)) {
    address = *found;
    if (identities.empty()) identities = EmbeddedServer::DataDir() + "/identities.json";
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
  // Follows the exchange of stores above, so the setting lands in the preferences under --home.
  if (options.twoSeatShow) engine.prefs().SetInt(state::StaticStrings::TwoSeatShowKey, 1);

  OnlineClient client(address, identities);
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
  // One second divided by 60 is 16666.7 microseconds, rounded up.
  const auto frame = std::chrono::microseconds(16667);
  // A termination request ends the loop so the built-in server stops and removes its port file.
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  while (!pilot->finished() && !stopRequested) {
    client.Service();
    if (renderer && !renderer->PumpEvents(engine)) break;
    // The scale stretches game time and not the pacing: at K = 4 a frame of 0.0167 s moves the
    // game by about 0.067 s.
    engine.Step(clock.Tick() * options.timeScale);
    if (engine.platform().quitRequested) break;
    if (renderer) renderer->RenderFrame(engine);
    next += frame;
    auto now = std::chrono::steady_clock::now();
    // After an overrun the schedule restarts from the present, so a frame of 100 ms is not
    // followed by a burst of hurried ones.
    if (next > now) std::this_thread::sleep_until(next);
    else next = now;
  }
  // A run stopped by a signal or a closed window before the plan ends returns 0.
  int code = pilot->finished() ? pilot->exitCode() : 0;
  // The client is destroyed before the engine when this function returns, so the game objects go
  // first, while its services still exist.
  engine.DestroyAllNow();
  return code;
}

}  // namespace shell
