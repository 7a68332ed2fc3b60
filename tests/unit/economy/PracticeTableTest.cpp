// The table choice against bots without the server: only practice tables are offered, the screen
// says that no coins are at play, and a whole practice match moves no coin anywhere.
#include <gtest/gtest.h>

#include "accounts/MyPlayerData.h"
#include "economy/SelectedTabluButtonClicked.h"
#include "economy/TableSelection.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"
#include "services/InMemoryProfileBackend.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace {

using state::GameManager;

TEST(PracticeTable, WithoutTheServerOnlyPracticeIsOfferedAndAWholeMatchMovesNoCoin) {
  engine::Log::SetSink(nullptr);
  for (int seats : {2, 4}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    engine::Engine e;
    scenes::RegisterGameScene(e);
    services::InMemoryProfileBackend backend("ANN");
    backend.records["ANN"] = accounts::MyPlayerData::InitialUserData(false, accounts::MyPlayerData::UtcNowTicks());
    backend.records["ANN"]["Coins"] = "100";
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    gm.myPlayFabId = "ANN";
    gm.profileBackend = &backend;
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(backend.records["ANN"]), false, &backend);

    engine::GameObject* canvas = e.CreateObject("TablesCanvas");
    auto* selection = canvas->AddComponent<economy::TableSelection>();
    selection->notice = e.CreateObject("Notice", canvas)->AddComponent<engine::Text>();
    auto* practice = e.CreateObject("Practice", canvas)->AddComponent<economy::SelectedTabluButtonClicked>(seats, 0);
    auto* staked = e.CreateObject("Staked", canvas)->AddComponent<economy::SelectedTabluButtonClicked>(seats, 5);
    for (auto* table : {practice, staked}) {
      selection->tables.push_back(table);
      table->startPractice = [&e](int n) {
        scenes::OfflineMatchOptions options;
        options.seats = n;
        options.fee = 0;
        options.localAutoPlay = true;
        scenes::OfflineMatch::Start(e, options);
      };
    }
    bool matchUpOpened = false;
    staked->openMatchUp = [&] { matchUpOpened = true; };
    selection->Refresh();
    EXPECT_FALSE(selection->Staked());
    EXPECT_EQ(selection->notice->text, economy::TableSelection::kPracticeNotice);
    EXPECT_TRUE(practice->gameObject()->activeSelf());
    EXPECT_FALSE(staked->gameObject()->activeSelf()) << "no table for coins without the server";

    // A table for coins tapped all the same (the server went while the screen was open) starts nothing.
    staked->startGame();
    EXPECT_FALSE(matchUpOpened);
    EXPECT_FALSE(gm.gameSceneStarted);

    practice->startGame();
    engine::EventDrivenClock clock(e);
    clock.RunNext();
    e.FlushStarts();
    auto* table = dynamic_cast<table::GameGUIController*>(gm.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(gm.payoutCoins, 0);
    EXPECT_EQ(gm.playerObjects.size(), static_cast<std::size_t>(seats));
    ASSERT_TRUE(clock.RunUntil([table] { return table->FinishWindowActive; }, 2'000'000));
    EXPECT_EQ(table->firstPlacePrize, 0);
    EXPECT_EQ(gm.myPlayerData->GetCoins(), 100) << "won or lost, a practice match pays nothing";
    EXPECT_EQ(backend.records["ANN"]["Coins"], "100");
    EXPECT_TRUE(backend.walletCalls.empty()) << "no coin operation was asked for";
    gm.myPlayerData.reset();
    gm.profileBackend = nullptr;
  }
}

}  // namespace
