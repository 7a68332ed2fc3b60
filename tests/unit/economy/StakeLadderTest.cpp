/*
 * Checks how the configuration screen picks a stake, resets it and compares it with the player's
 * coins. The fixture wires a controller to hand-made widgets, and the tests then drive it through
 * its methods, its toggles and the screen's active flag. Results are read from the widgets and
 * from the GameManager singleton, which the fixture resets because it outlives a single test.
 */
#include <gtest/gtest.h>

#include "economy/GameConfigrationController.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace {

using state::GameManager;

/// The configuration screen with its bid label, step buttons, three mode switches and the
/// not-enough-coins dialog.
class StakeLadder : public ::testing::Test {
 protected:
  StakeLadder() {
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    gm.type = state::MyGameType::TwoPlayer;
    screen = e.CreateObject("GameConfiguration");
    // AddComponent on an active object runs Awake and OnEnable at once, so the screen stays
    // inactive until the controller's widgets are assigned. Activating it at the end of the
    // constructor lets those hooks see the finished set.
    screen->SetActive(false);
    config = screen->AddComponent<economy::GameConfigrationController>();
    config->bidText = e.CreateObject("BidText", screen)->AddComponent<engine::Text>();
    config->MinusButton = e.CreateObject("BidMinus", screen)->AddComponent<engine::Button>();
    config->PlusButton = e.CreateObject("BidPlus", screen)->AddComponent<engine::Button>();
    for (int i = 0; i < 3; ++i) config->Toggles.push_back(e.CreateObject("Mode", screen)->AddComponent<engine::Toggle>());
    config->dialog = e.CreateObject("NotEnoughCoins");
    config->dialog->SetActive(false);
    config->openMatchUp = [this] { ++matchUps; };
    screen->SetActive(true);
  }
  void Coins(int n) {
    // The backend keeps values as text, so the count is stored as a string, and the new record
    // holds nothing but the coins.
    GameManager::Instance().myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(services::UserData{{"Coins", std::to_string(n)}}), false);
  }
  engine::Engine e;
  engine::GameObject* screen = nullptr;
  economy::GameConfigrationController* config = nullptr;
  int matchUps = 0;
};

TEST_F(StakeLadder, StepsAlongTheLadderAndStopsAtBothEnds) {
  auto& gm = GameManager::Instance();
  EXPECT_EQ(config->bidText->text, "1");
  EXPECT_EQ(gm.payoutCoins, 1);
  EXPECT_FALSE(config->MinusButton->interactable);
  // Seven steps lead from 1 to 1000; the eighth call finds no higher stake and leaves 1000
  // standing.
  const char* shown[] = {"5", "10", "15", "50", "100", "500", "1000", "1000"};
  for (const char* s : shown) {
    config->IncreaseBid();
    EXPECT_EQ(config->bidText->text, s);
  }
  EXPECT_EQ(gm.payoutCoins, 1000);
  EXPECT_TRUE(config->PlusButton->interactable);
  EXPECT_TRUE(config->MinusButton->interactable);
  config->DecreaseBid();
  EXPECT_EQ(gm.payoutCoins, 500);
}

TEST_F(StakeLadder, ReopeningStartsAgainAtTheLowestStakeAndClassic) {
  auto& gm = GameManager::Instance();
  // Six steps from 1 reach 500, so a reset to 1 cannot be mistaken for a stake that never moved.
  for (int i = 0; i < 6; ++i) config->IncreaseBid();
  config->Toggles[2]->SetIsOn(true);
  EXPECT_EQ(gm.mode, state::MyGameMode::Quick);
  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(config->bidText->text, "1");
  EXPECT_EQ(gm.payoutCoins, 1);
  EXPECT_EQ(gm.mode, state::MyGameMode::Classic);
  config->Toggles[1]->SetIsOn(true);
  EXPECT_EQ(gm.mode, state::MyGameMode::Master);
}

TEST_F(StakeLadder, CoinsEqualToTheStakeAreEnoughAndOneFewerOpensTheDialog) {
  config->IncreaseBid();  // stake 5
  // One coin below the stake of 5: the dialog opens and openMatchUp is not called.
  Coins(4);
  config->startGame();
  EXPECT_TRUE(config->dialog->activeSelf());
  EXPECT_EQ(matchUps, 0);
  config->dialog->SetActive(false);
  Coins(5);
  config->startGame();
  EXPECT_FALSE(config->dialog->activeSelf());
  EXPECT_EQ(matchUps, 1);
}

}  // namespace
