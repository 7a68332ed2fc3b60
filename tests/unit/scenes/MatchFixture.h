#pragma once
// A real board scene for tests: an offline match built through the scene manager, with in-memory
// services, driven by the virtual clock.
#include <memory>
#include <string>

#include "core/Match.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "rules/BoardLayout.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"
#include "services/InMemoryProfileBackend.h"
#include "services/InMemoryRealtimeClient.h"
#include "services/InterstitialAds.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace testing_support {

struct Match {
  engine::Engine e;
  engine::VirtualClock clock{e};
  services::InMemoryProfileBackend backend{"LOCAL"};
  services::InMemoryRealtimeClient realtime;
  services::InterstitialAds ads;
  table::GameGUIController* table = nullptr;
  rules::LudoGameController* ludo = nullptr;

  explicit Match(int seats = 4, state::MyGameMode mode = state::MyGameMode::Classic, bool autoPlay = false,
                 int stake = 100, uint64_t seed = 7) {
    engine::Log::SetSink(nullptr);
    e.random().Seed(seed);
    auto& gm = state::GameManager::Instance();
    gm.realtime = &realtime;
    gm.profileBackend = &backend;
    gm.ads = &ads;
    gm.myPlayFabId = "LOCAL";
    gm.nameMy = "Me";
    gm.playerTime = 20.0f;
    backend.records["LOCAL"] = {{"Coins", "1000"},
                                {"GamesPlayed", "3"},
                                {"TotalEarnings", "50"},
                                {"TwoPlayerWins", "1"},
                                {"FourPlayerWins", "2"}};
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(backend.records["LOCAL"]), false, &backend);
    scenes::RegisterGameScene(e);
    scenes::OfflineMatch::Start(e, {seats, mode, stake, autoPlay, "Me"});
    e.Step(0);
    e.FlushStarts();
    table = e.Find("GameGui")->GetComponent<table::GameGUIController>();
    ludo = e.Find("GameSpecific")->GetComponent<rules::LudoGameController>();
  }
  ~Match() {
    auto& gm = state::GameManager::Instance();
    e.DestroyAllNow();
    gm.realtime = nullptr;
    gm.profileBackend = nullptr;
    gm.ads = nullptr;
    // The profile writes through this fixture's backend, which dies with it: a later match (the
    // next benchmark, the next test in this process) must not write into it.
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>();
  }

  state::GameManager& gm() { return state::GameManager::Instance(); }
  rules::LudoPawnController* Pawn(int seat, int i) { return ludo->SeatPawns(seat)[i]; }
  /// Puts a pawn straight onto a path index (-1: its base) without walking, on the board and in
  /// the rules.
  void Place(rules::LudoPawnController* pawn, int pos) {
    if (auto* rules = ludo->Rules()) rules->SetUpPawn(pawn->playerIndex, pawn->index, pos);
    if (pawn->currentPosition >= 0) pawn->path[pawn->currentPosition]->RemovePawn(pawn);
    pawn->currentPosition = pos;
    pawn->isOnBoard = pos >= 0;
    if (pos >= 0) {
      pawn->path[pos]->AddPawn(pawn);
      pawn->UpdatePosition(pawn->path[pos]->gameObject()->transform.position);
    }
  }
  /// Gives the turn to a seat without playing it (its die waits for a roll).
  void TurnTo(int seat) {
    table->currentPlayerIndex = seat;
    gm().currentPlayer = gm().playerObjects[seat].get();
    if (auto* rules = ludo->Rules()) rules->SetUpTurn(seat);
  }
  /// Brings all of a seat's pawns home in the rules, so that it may take a place.
  void BringHome(int seat) {
    auto* rules = ludo->Rules();
    for (int p = 0; p < 4; ++p) Place(Pawn(seat, p), 56);
    if (rules) rules->SetUpFinishedPawns(seat, 4);
  }
  /// Gives the turn to a seat and lets the rules take its roll, so a move can be replayed.
  void RolledFor(int seat, int value) {
    TurnTo(seat);
    ludo->steps = value;
    if (auto* rules = ludo->Rules()) rules->ApplyRoll(seat, value);
  }
  int Played(const std::string& clip) {
    int n = 0;
    for (auto& c : e.audio().history())
      if (c == clip) ++n;
    return n;
  }
};

}  // namespace testing_support
