#include <gtest/gtest.h>

#include "accounts/MyPlayerData.h"
#include "economy/GameConfigrationController.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/SecureStore.h"
#include "engine/Widgets.h"
#include "shell/InitMenuScript.h"
#include "shell/NotEnoughCoinsText.h"
#include "state/GameManager.h"

namespace {

class Menu : public ::testing::Test {
 protected:
  // Starts are not flushed here, so a test that depends on the menu's Start calls it itself.
  Menu() {
    state::GameManager::Instance().resetAllData();
    menu = e.CreateObject("MenuScene")->AddComponent<shell::InitMenuScript>();
    menu->GameConfigurationScreen = e.CreateObject("GameConfiguration");
    // The windows begin hidden, so a test that finds one active knows the menu opened it.
    menu->GameConfigurationScreen->SetActive(false);
    menu->rateWindow = e.CreateObject("RateWindow");
    menu->rateWindow->SetActive(false);
    menu->changeDialog = e.CreateObject("RenameDialog");
    menu->inputNewName = e.CreateObject("RenameField")->AddComponent<engine::InputField>();
    menu->tooShortText = e.CreateObject("RenameTooShort");
  }
  engine::Engine e;
  shell::InitMenuScript* menu = nullptr;
};

TEST_F(Menu, APrivateTableIsForSignedUpPlayersOnly) {
  e.prefs().SetString("LoggedType", "Guest");
  // Entry 2 is the private table, as the type checked below shows. For a guest the call leaves the
  // configuration screen closed.
  menu->ShowGameConfiguration(2);
  EXPECT_FALSE(menu->GameConfigurationScreen->activeSelf());
  e.prefs().SetString("LoggedType", "EmailAccount");
  menu->ShowGameConfiguration(2);
  EXPECT_TRUE(menu->GameConfigurationScreen->activeSelf());
  EXPECT_EQ(state::GameManager::Instance().type, state::MyGameType::Private);
  menu->ShowGameConfiguration(7);  // no such entry
  EXPECT_EQ(state::GameManager::Instance().type, state::MyGameType::Private);
}

TEST_F(Menu, TheRatingRequestComesOnceEveryEightMatchesUntilThePlayerRated) {
  struct Case {
    int counter;
    int rated;
    bool asked;
    int after;
  };
  for (auto c : {Case{7, 0, false, 7}, Case{8, 0, true, 9}, Case{9, 0, false, 9}, Case{16, 0, true, 17},
                 Case{16, 1, false, 16}}) {
    e.prefs().SetInt("GamesPlayed", c.counter);
    e.prefs().SetInt("GameRated", c.rated);
    menu->rateWindow->SetActive(false);
    menu->MaybeAskForRating();
    EXPECT_EQ(menu->rateWindow->activeSelf(), c.asked) << c.counter;
    EXPECT_EQ(e.prefs().GetInt("GamesPlayed"), c.after) << c.counter;
  }
  menu->QuitApp();
  EXPECT_EQ(e.prefs().GetInt("GameRated"), 1);
  ASSERT_EQ(e.platform().openedUrls.size(), 1u);
  EXPECT_NE(e.platform().openedUrls[0].find("rud.azid.vorlo"), std::string::npos);
}

TEST_F(Menu, RenamingToNothingKeepsTheDialogOpenWithItsHint) {
  menu->changeDialog->SetActive(true);
  menu->tooShortText->SetActive(false);
  // The name field was never given any text, so this is a rename to an empty name.
  menu->changeUserName();
  EXPECT_TRUE(menu->tooShortText->activeSelf());
  EXPECT_TRUE(menu->changeDialog->activeSelf());
}

TEST_F(Menu, AGuestIsWarnedThatTheAccountCannotBeRecoveredAndOnlyTheConfirmationSignsOut) {
  int splashLoads = 0;
  e.scenes().Register("LoginSplash", [&](engine::Engine&) { ++splashLoads; });
  menu->signOutDialog = e.CreateObject("SignOutDialog");
  menu->signOutDialog->SetActive(false);
  menu->signOutText = e.CreateObject("SignOutText")->AddComponent<engine::Text>();
  auto& gm = state::GameManager::Instance();
  // The profile stores its coins as text; 12500 has to appear in the warning with its thousands
  // set apart, as 12 500.
  gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
      std::make_shared<services::UserData>(services::UserData{{"Coins", "12500"}}), false);
  e.prefs().SetString("LoggedType", "Guest");
  e.secureStore().Set("unique_identifier", "the-guest-id");

  menu->SignOutPressed();
  // A frame runs before the checks, so a scene load wrongly requested by the first press would
  // already be counted.
  e.Step(0.02);
  EXPECT_TRUE(menu->signOutDialog->activeSelf());
  EXPECT_NE(menu->signOutText->text.find("cannot be recovered"), std::string::npos);
  EXPECT_NE(menu->signOutText->text.find("12 500 coins"), std::string::npos) << menu->signOutText->text;
  // Nothing is forgotten while the player decides.
  EXPECT_EQ(splashLoads, 0);
  EXPECT_EQ(e.secureStore().Get("unique_identifier").value_or(""), "the-guest-id");
  EXPECT_EQ(e.prefs().GetString("LoggedType"), "Guest");

  menu->switchUser();  // the dialog's confirmation
  e.Step(0.02);
  EXPECT_EQ(splashLoads, 1);
  // The stored id is what leads a guest back to the same account, so once it is gone this device
  // cannot reach that account again.
  EXPECT_FALSE(e.secureStore().Get("unique_identifier"));
}

TEST_F(Menu, ARegisteredPlayerSignsOutAtOnce) {
  int splashLoads = 0;
  e.scenes().Register("LoginSplash", [&](engine::Engine&) { ++splashLoads; });
  // No signOutText is attached, as the dialog must stay closed on this path.
  menu->signOutDialog = e.CreateObject("SignOutDialog");
  menu->signOutDialog->SetActive(false);
  e.prefs().SetString("LoggedType", "EmailAccount");
  menu->SignOutPressed();
  EXPECT_FALSE(menu->signOutDialog->activeSelf());
  e.Step(0.02);
  EXPECT_EQ(splashLoads, 1);
  // Here the key itself is removed, unlike the social sign-out, which leaves it with an empty
  // value.
  EXPECT_FALSE(e.prefs().HasKey("LoggedType"));
}

}  // namespace

TEST(MenuTexts, TheTableChoiceShowsWhatTheStakeWinsAndTheCoinsDialogFitsWhereItOpened) {
  using state::MyGameType;
  EXPECT_EQ(shell::InitMenuScript::PrizeLine(MyGameType::TwoPlayer, 1), "Winner takes 2 coins");
  EXPECT_EQ(shell::InitMenuScript::PrizeLine(MyGameType::FourPlayer, 50), "Winner takes 150, second place 50 coins");
  EXPECT_EQ(shell::InitMenuScript::PrizeLine(MyGameType::Private, 5).find("Winner"), std::string::npos);
  EXPECT_EQ(shell::NotEnoughCoinsText::TextFor(true).find("stake"), std::string::npos)
      << "the shop sells, it stakes nothing";
  EXPECT_NE(shell::NotEnoughCoinsText::TextFor(false).find("stake"), std::string::npos);
  EXPECT_NE(shell::NotEnoughCoinsText::TextFor(false, 3).find("Choose a lower stake"), std::string::npos);
  // Without a coin there is no lower stake to choose: the way to coins instead.
  EXPECT_EQ(shell::NotEnoughCoinsText::TextFor(false, 0),
            "You need at least 1 coin to play: spin the wheel or watch a video.");
}

TEST_F(Menu, TheGuestHintIsForGuestsOnlyAndPlayAgainLooksForTheSameTable) {
  menu->privateHint = e.CreateObject("PrivateHint");
  for (auto [kind, shown] :
       {std::pair{"Guest", true}, std::pair{"EmailAccount", false}, std::pair{"Facebook", false}}) {
    e.prefs().SetString("LoggedType", kind);
    menu->Start();
    EXPECT_EQ(menu->privateHint->activeSelf(), shown) << kind;
  }
  // Play again with too few coins for the stake: the coins dialog, and the request is used up.
  auto& gm = state::GameManager::Instance();
  auto* config = e.CreateObject("Config")->AddComponent<economy::GameConfigrationController>();
  config->dialog = e.CreateObject("CoinsDialog");
  config->dialog->SetActive(false);
  menu->configuration = config;
  gm.myPlayerData = std::make_shared<accounts::MyPlayerData>();
  gm.playAgain = {true, false, state::MyGameType::FourPlayer, state::MyGameMode::Master, 500, 4};
  menu->PlayAgainIfAsked();
  EXPECT_TRUE(config->dialog->activeSelf());
  EXPECT_EQ(gm.type, state::MyGameType::FourPlayer);
  EXPECT_EQ(gm.mode, state::MyGameMode::Master);
  EXPECT_EQ(gm.payoutCoins, 500);
  EXPECT_FALSE(gm.playAgain.wanted);
}
