#pragma once
// One device with the session manager and the match-up screen, in the lobby, against a room the
// test plays by hand through the fake realtime service.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "matchmaking/ControlAvatars.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

class MatchUpDevice : public ::testing::Test {
 protected:
  /// A fresh table of that type and stake, with the session manager and the screen (not yet shown).
  void MakeDevice(state::MyGameType type, int stake = 1) {
    auto& gm = state::GameManager::Instance();
    gm.resetAllData();
    gm.type = type;
    gm.mode = state::MyGameMode::Classic;
    gm.payoutCoins = stake;
    gm.JoinedByID = false;
    gm.roomOwner = false;
    gm.botDiceValues.clear();
    for (const char* name : {"LoginSplash", "MenuScene", "GameScene"})
      e.scenes().Register(name, [this, name](engine::Engine&) { loads.push_back(name); });
    manager = e.CreateObject("PlayFabManager")
                  ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    engine::GameObject* canvas = e.CreateObject("MatchPlayers");
    screen = canvas->AddComponent<matchmaking::ControlAvatars>();
    screen->host = manager;
    screen->matchPlayersCanvas = canvas;
    manager->PlayFabId = rt.nick = "ME";
  }
  /// Reaches the lobby, opens the screen and looks for a room, as the table's Play button does.
  void Search() {
    rt.ReachLobby();
    screen->reset();
    manager->JoinRoomAndStartGame();
  }
  int Loads(const std::string& name) const { return static_cast<int>(std::count(loads.begin(), loads.end(), name)); }
  static services::UserData Guest(const std::string& name, const std::string& avatar) {
    return {{"LoggedType", "Guest"}, {"PlayerName", name}, {"AvatarIndex", avatar}};
  }

  // The services outlive the engine, whose objects still talk to them while it tears down.
  fakes::FakeRealtime rt;
  fakes::FakeBackend be;
  engine::Engine e;
  engine::VirtualClock clock{e};
  accounts::PlayFabManager* manager = nullptr;
  matchmaking::ControlAvatars* screen = nullptr;
  std::vector<std::string> loads;
};
