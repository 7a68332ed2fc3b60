// The app going to the background and back, driven through the platform facade on a virtual
// clock: how long the realtime connection survives there, by what the player is doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "matchmaking/ControlAvatars.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"
#include "accounts/StaticStrings.h"

namespace {

/// Like the real client, a disconnection it is asked for is reported to the listeners.
struct ReportingRealtime : fakes::FakeRealtime {
  // Drop clears the connected flag before it tells the listeners, so a listener that calls
  // Disconnect again ends at this check instead of looping.
  void Disconnect() override {
    if (connected) Drop("DisconnectByClientLogic");
  }
};

class BackgroundPause : public ::testing::Test {
 protected:
  void Open(state::MyGameType type, bool joinedByCode = false) {
    auto& gm = state::GameManager::Instance();
    gm.resetAllData();
    gm.type = type;
    gm.mode = state::MyGameMode::Classic;
    gm.payoutCoins = 1;
    gm.JoinedByID = joinedByCode;
    gm.menuNotice.clear();
    for (const char* name : {"LoginSplash", "MenuScene", "GameScene"})
      e.scenes().Register(name, [this, name](engine::Engine&) { loads.push_back(name); });
    manager =
        e.CreateObject("PlayFabManager")
            ->AddComponent<accounts::PlayFabManager>(accounts::OnlineServices{&rt, &be, nullptr, nullptr, nullptr});
    engine::GameObject* canvas = e.CreateObject("MatchPlayers");
    screen = canvas->AddComponent<matchmaking::ControlAvatars>();
    screen->host = manager;
    screen->matchPlayersCanvas = canvas;
    manager->PlayFabId = rt.nick = "ME";
    rt.ReachLobby();
    clock.Frames(1);  // the manager starts: 3000 s in the menu
  }
  int Loads(const std::string& name) const { return int(std::count(loads.begin(), loads.end(), name)); }

  // The services are declared before the engine and so are destroyed after it; components may
  // still use their pointers while the engine is torn down.
  ReportingRealtime rt;
  fakes::FakeBackend be;
  engine::Engine e;
  engine::VirtualClock clock{e};
  accounts::PlayFabManager* manager = nullptr;
  matchmaking::ControlAvatars* screen = nullptr;
  std::vector<std::string> loads;
};

TEST_F(BackgroundPause, ASearchSurvivesAShortSwitchAwayAndOneCancelledByALongOneSaysSo) {
  Open(state::MyGameType::TwoPlayer);
  screen->reset();
  manager->JoinRoomAndStartGame();
  rt.EnterRoom("r1", false, {{1, "HOST", "HOST", false}});  // the host's room, waiting for more
  e.platform().SetPaused(true);
  clock.Advance(2);  // a glance at another app
  EXPECT_TRUE(rt.connected);
  e.platform().SetPaused(false);
  clock.Frames(2);
  EXPECT_TRUE(rt.room) << "still searching";
  EXPECT_EQ(Loads("LoginSplash"), 0);
  e.platform().SetPaused(true);
  clock.Advance(59);
  EXPECT_TRUE(rt.connected) << "a minute: the grace a running match gives an away player";
  clock.Advance(1.5);
  EXPECT_FALSE(rt.connected) << "gone from the room";
  clock.Frames(2);
  EXPECT_EQ(Loads("LoginSplash"), 1) << "the disconnection leads back to the sign-in, which signs in again";
  EXPECT_EQ(state::GameManager::Instance().menuNotice, state::StaticStrings::searchCancelledInBackground);
  e.platform().SetPaused(false);
  EXPECT_EQ(Loads("LoginSplash"), 1);
}

TEST_F(BackgroundPause, InTheMatchThePlayerDropsOutAtOnceAndTakesTheKeptSeatBack) {
  Open(state::MyGameType::TwoPlayer);
  screen->reset();
  manager->JoinRoomAndStartGame();
  rt.EnterRoom("r1", true, {{2, "OPP", "OPP", false}});
  state::GameManager::Instance().currentPlayersCount = 2;  // the table is full: the match begins
  manager->startGameScene();
  clock.Frames(1);
  ASSERT_EQ(Loads("GameScene"), 1);
  EXPECT_DOUBLE_EQ(rt.KeepAliveInBackground(), double(state::StaticStrings::photonDisconnectTimeout));
  e.platform().SetPaused(true);
  clock.Advance(0.3);
  EXPECT_FALSE(rt.connected);
  EXPECT_EQ(state::GameManager::Instance().menuNotice, "") << "no search was cancelled";
}

TEST_F(BackgroundPause, ASearchThatBecomesAMatchWhileAwayFollowsTheMatchsRule) {
  Open(state::MyGameType::TwoPlayer);
  screen->reset();
  manager->JoinRoomAndStartGame();
  rt.EnterRoom("r1", true);
  e.platform().SetPaused(true);
  clock.Advance(1);
  rt.PlayerEnters("OPP");  // the table fills while the player is away: the match begins
  state::GameManager::Instance().currentPlayersCount = 2;
  manager->startGameScene();
  clock.Advance(0.3);
  ASSERT_EQ(Loads("GameScene"), 1);
  EXPECT_FALSE(rt.connected) << "out at once, to take the kept seat back";
  EXPECT_EQ(state::GameManager::Instance().menuNotice, "");
}

TEST_F(BackgroundPause, ComingBackInTimeKeepsTheRoom) {
  Open(state::MyGameType::FourPlayer);
  screen->reset();
  manager->JoinRoomAndStartGame();
  rt.EnterRoom("r1", true);
  e.platform().SetPaused(true);
  clock.Advance(0.1);
  e.platform().SetPaused(false);
  // Two more seconds show that returning after 0.1 s cancels the countdown rather than only
  // delaying it.
  clock.Advance(2);
  EXPECT_TRUE(rt.connected);
  EXPECT_TRUE(rt.room);
  EXPECT_EQ(Loads("LoginSplash"), 0);
}

TEST_F(BackgroundPause, TheCreatorOfAPrivateRoomAndThePlayerInTheMenuMayLeaveTheAppForLong) {
  // Both rounds share one fixture and loads is not cleared, so the zero checked at the end covers
  // the earlier round as well.
  for (bool inMenu : {true, false}) {
    SCOPED_TRACE(inMenu ? "in the menu" : "waiting in an own private room");
    Open(state::MyGameType::Private);
    if (!inMenu) {
      screen->reset();
      rt.EnterRoom("12345678", true);
    }
    ASSERT_DOUBLE_EQ(rt.KeepAliveInBackground(), 3000);
    e.platform().SetPaused(true);
    clock.Advance(120);
    EXPECT_TRUE(rt.connected);
    e.platform().SetPaused(false);
    EXPECT_EQ(Loads("LoginSplash"), 0);
    // Removes this round's manager and screen; the next Open creates new ones on the same engine
    // and the same fake services.
    e.DestroyAllNow();
  }
}

TEST_F(BackgroundPause, APlayerWhoJoinedAPrivateRoomByCodeWaitsLikeARandomOne) {
  Open(state::MyGameType::Private, /*joinedByCode=*/true);
  screen->reset();
  rt.EnterRoom("12345678", false, {{1, "HOST", "HOST", false}});
  e.platform().SetPaused(true);
  clock.Advance(30);
  EXPECT_TRUE(rt.connected);
  clock.Advance(31);
  EXPECT_FALSE(rt.connected);
}

}  // namespace
