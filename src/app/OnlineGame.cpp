#include "app/OnlineGame.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "accounts/StaticStrings.h"
#include "app/ClientAssembly.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotPlan.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "render/Renderer.h"
#include "scenes/GameScene.h"
#include "shell/EmbeddedServer.h"
#include "shell/OnlineClient.h"
#include "shell/scenes/AdOverlay.h"
#include "shell/scenes/OnlineScenes.h"

namespace app {
namespace {

// How often a game whose realtime connection is down looks whether the built-in server is gone.
constexpr auto kServerCheckInterval = std::chrono::seconds(1);

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

uint64_t SystemSeed() {
  uint64_t seed = 0;
  if (sodium_init() >= 0) randombytes_buf(&seed, sizeof seed);
  return seed;
}

}  // namespace

OnlineGame::OnlineGame() = default;
OnlineGame::~OnlineGame() { Stop(); }

bool OnlineGame::Start(engine::Engine& engine, const AppOptions& options, render::Renderer* renderer,
                       std::string& error) {
  std::vector<autopilot::PlanStep> plan;
  if (!options.autopilot.empty()) {
    auto parsed = autopilot::ParsePlan(options.autopilot, error);
    if (!parsed) return false;
    plan = std::move(*parsed);
  }
  embedded = std::make_unique<shell::EmbeddedServer>();
  embedded->SetTimeScale(options.timeScale);
  // One home for everything of the game: the built-in server's store lives beside the preferences.
  dataDir = ClientAssembly::HomeDir(options);
  if (!options.server.empty()) {
    address = *services::net::ServerAddress::Parse(options.server);
  } else if (auto found = embedded->FindOrStart(dataDir, error)) {
    address = *found;
    builtIn = true;
  } else {
    return false;
  }
  engine.random().Seed(options.seed.value_or(SystemSeed()));
  if (options.twoSeatShow) engine.prefs().SetInt(state::StaticStrings::TwoSeatShowKey, 1);

  client = std::make_unique<shell::OnlineClient>(address);
  std::string identities = options.identities;
  if (const char* env = std::getenv("LUDO_IDENTITIES"); identities.empty() && env && *env) identities = env;
  if (identities.empty() && builtIn) identities = dataDir + "/identities.json";
  if (!identities.empty()) client->UseIdentitySecrets(identities);
  shell::RegisterOnlineScenes(engine, client->services());
  scenes::RegisterGameScene(engine);
  if (!options.autopilot.empty()) {
    engine::GameObject* pilotObject = engine.CreateObject("Autopilot");
    pilot = pilotObject->AddComponent<autopilot::Autopilot>(std::move(plan), PrintLine, options.stepTimeout);
    if (renderer && !options.screenshotDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(options.screenshotDir, ec);
      pilot->screenshot = [renderer, &engine, dir = options.screenshotDir](const std::string& name) {
        renderer->SaveScreenshot(engine, dir + "/" + name + ".png");
      };
    }
  }
  if (renderer) shell::AdOverlay::Install(engine);
  engine.scenes().LoadScene("LoginSplash");
  nextServerCheck = std::chrono::steady_clock::now();
  return true;
}

void OnlineGame::Service() {
  if (!client) return;
  client->Service();
  WatchBuiltInServer();
}

void OnlineGame::WatchBuiltInServer() {
  // Only a game that uses the built-in server without running it, and has lost its connection.
  if (!builtIn || embedded->hosting() || client->RealtimeConnected()) return;
  auto now = std::chrono::steady_clock::now();
  if (now < nextServerCheck) return;
  nextServerCheck = now + kServerCheckInterval;
  if (shell::EmbeddedServer::PortAnswers(address.port)) return;
  // The game that ran it quit. Start it here on the same port, so every client's address still
  // holds; the sign-in scene's retry then reaches it. Two games racing for the port: the loser
  // finds the winner's server at its next look.
  std::string error;
  if (embedded->FindOrStart(dataDir, error, address.port))
    engine::Log::Info("built-in server: taken over on port " + std::to_string(address.port));
  else
    engine::Log::Warning("built-in server: could not take over: " + error);
}

bool OnlineGame::finished() const { return pilot && pilot->finished(); }
int OnlineGame::exitCode() const { return pilot ? pilot->exitCode() : 0; }

void OnlineGame::Stop() {
  pilot = nullptr;
  client.reset();
  embedded.reset();
}

}  // namespace app
