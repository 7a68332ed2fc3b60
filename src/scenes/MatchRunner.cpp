#include "scenes/MatchRunner.h"

#include "core/BotMatch.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "rules/LudoGameController.h"
#include "scenes/GameScene.h"
#include "services/InMemoryProfileBackend.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"
#include "table/UpdatePlayerTimer.h"

namespace scenes {

table::GameGUIController* MatchRunner::Table(engine::Engine& engine) {
  engine::GameObject* gui = engine.Find("GameGui");
  return gui ? gui->GetComponent<table::GameGUIController>() : nullptr;
}

bool MatchRunner::PlayOne(engine::Engine& engine, const Settings& settings, Totals& totals, uint64_t diceSeed) {
  OfflineMatch::Start(engine, settings.match);
  NextGameSceneOptions().diceSeed = diceSeed;
  engine::EventDrivenClock clock(engine);
  clock.RunNext();       // the scene loads at the end of this frame
  engine.FlushStarts();  // and its components start before the first timer is due
  // The scene registers its table and board in the game state as it starts: no search needed.
  auto& gm = state::GameManager::Instance();
  auto* table = dynamic_cast<table::GameGUIController*>(gm.table);
  auto* ludo = dynamic_cast<rules::LudoGameController*>(gm.miniGame);
  bool done = table && ludo && clock.RunUntil([table] { return table->FinishWindowActive; }, settings.frameCap);
  ++totals.games;
  if (done) ++totals.finished;
  if (ludo) {
    totals.rolls += ludo->stats.rolls;
    totals.moves += ludo->stats.moves;
    totals.captures += ludo->stats.captures;
  }
  return done;
}

MatchRunner::Totals MatchRunner::Run(const Settings& settings) {
  engine::Engine engine;
  engine.random().Seed(settings.seed);
  RegisterGameScene(engine);
  table::UpdatePlayerTimer::DrawFill() = false;  // nobody draws the clocks here
  engine.audio().SetHistoryEnabled(false);       // nor listens to the sounds
  Totals totals;
  for (uint64_t i = 0; i < settings.games; ++i) {
    PlayOne(engine, settings, totals, core::BotMatch::GameSeed(settings.seed, i));
    // The offline backend logs every write for tests; a long run keeps only the records.
    if (auto* backend = OfflineMatch::OfflineBackend()) {
      backend->ClearWrites();
      backend->reads.clear();
    }
  }
  return totals;
}

MatchRunner::Totals MatchRunner::RunCore(const Settings& settings) {
  core::BotMatch::Settings match;
  match.setup = core::BotMatch::OfflineSetup(static_cast<core::Mode>(settings.match.mode), settings.match.seats);
  if (settings.match.localAutoPlay) match.autoSeats = {0};
  Totals totals;
  for (uint64_t i = 0; i < settings.games; ++i) {
    match.diceSeed = core::BotMatch::GameSeed(settings.seed, i);
    core::BotMatch::Counts counts = core::BotMatch::Play(match);
    ++totals.games;
    if (counts.finished) ++totals.finished;
    totals.rolls += counts.rolls;
    totals.moves += counts.moves;
    totals.captures += counts.captures;
  }
  return totals;
}

}  // namespace scenes
