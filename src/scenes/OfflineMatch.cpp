#include "scenes/OfflineMatch.h"

#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "scenes/GameScene.h"
#include "services/InMemoryProfileBackend.h"
#include "services/InMemoryRealtimeClient.h"
#include "services/InterstitialAds.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"
#include "table/BotSeats.h"

namespace scenes {

using state::GameManager;

namespace {

// Each member stays null until InstallStandIns finds the matching service absent, and is then
// reused by later matches.
struct StandIns {
  std::unique_ptr<services::InMemoryProfileBackend> backend;
  std::unique_ptr<services::InMemoryRealtimeClient> realtime;
  std::unique_ptr<services::InterstitialAds> ads;
};

/// The device's stand-ins (kept as long as the device, as the game state that points at them).
StandIns& Stand() { return engine::DeviceContext::Current().Own<StandIns>(); }

const std::vector<std::string>& AvatarTable(engine::Engine& e) {
  return state::StaticGameVariablesController::Tables(e).avatars;
}

// Fills only what is still unset, so registered services and a signed-in player's identity are
// kept. The id and the name are settled before the backend is made, because its record is filed
// under the one and contains the other.
void InstallStandIns(GameManager& gm, const OfflineMatchOptions& options) {
  auto& s = Stand();
  if (!gm.realtime) {
    if (!s.realtime) s.realtime = std::make_unique<services::InMemoryRealtimeClient>();
    gm.realtime = s.realtime.get();
  }
  if (!gm.ads) {
    if (!s.ads) s.ads = std::make_unique<services::InterstitialAds>();
    gm.ads = s.ads.get();
  }
  if (gm.myPlayFabId.empty()) gm.myPlayFabId = OfflineMatch::kLocalId;
  if (gm.nameMy.empty()) gm.nameMy = options.localName;
  if (gm.avatarMy.empty()) gm.avatarMy = "avatar:0";
  if (!gm.profileBackend) {
    // A backend from an earlier match is reused with its records, so what that match wrote is
    // still there.
    if (!s.backend) {
      s.backend = std::make_unique<services::InMemoryProfileBackend>(gm.myPlayFabId);
      auto record = accounts::MyPlayerData::InitialUserData(false, accounts::MyPlayerData::UtcNowTicks());
      record[accounts::MyPlayerData::PlayerName] = gm.nameMy;
      s.backend->records[gm.myPlayFabId] = record;
    }
    gm.profileBackend = s.backend.get();
  }
  if (!gm.myPlayerData || !gm.myPlayerData->hasData()) {
    // The player data gets its own copy of the record, so later changes in the backend's map do
    // not show up in it by themselves.
    services::UserData record = s.backend ? s.backend->records[gm.myPlayFabId]
                                          : accounts::MyPlayerData::InitialUserData(false, accounts::MyPlayerData::UtcNowTicks());
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(std::make_shared<services::UserData>(record), false,
                                                               gm.profileBackend);
  }
}

}  // namespace

services::InMemoryProfileBackend* OfflineMatch::OfflineBackend() { return Stand().backend.get(); }
services::InMemoryRealtimeClient* OfflineMatch::OfflineRealtime() { return Stand().realtime.get(); }

// The reset comes first, as everything after it writes into the state. Only 2 is taken as a
// two-player match: 3 seats, for example, give the four-player type and 4 required players.
void OfflineMatch::Prepare(engine::Engine& engine, const OfflineMatchOptions& options) {
  auto& gm = GameManager::Instance();
  gm.resetAllData();
  gm.offlineMode = true;
  gm.mode = options.mode;
  gm.type = options.seats == 2 ? state::MyGameType::TwoPlayer : state::MyGameType::FourPlayer;
  gm.requiredPlayers = options.seats == 2 ? 2 : 4;
  gm.payoutCoins = options.fee;
  gm.firstPlayerInGame = 0;
  gm.GameScene = "GameScene";
  // No room, no bot-move script: a script left from an online room must not play these bots.
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  InstallStandIns(gm, options);
  table::BotSeats::FillEmptySlots(gm, engine.random(), AvatarTable(engine));
  // The dice seed is left alone here; MatchRunner::PlayOne sets it after Start, before the scene
  // loads.
  NextGameSceneOptions().localAutoPlay = options.localAutoPlay;
}

void OfflineMatch::Start(engine::Engine& engine, const OfflineMatchOptions& options) {
  Prepare(engine, options);
  auto& gm = GameManager::Instance();
  gm.gameSceneStarted = true;
  engine.scenes().LoadScene(gm.GameScene);
}

}  // namespace scenes
