// The autopilot's plan and its recognition of screens (for their pictures), on a bare engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autopilot/AutopilotPlan.h"
#include "autopilot/ScreenTable.h"
#include "engine/Engine.h"
#include "state/GameManager.h"

namespace {

TEST(AutopilotPlan, ReadsStepsAndRefusesUnknownOrMiscountedOnes) {
  std::string error;
  auto plan = autopilot::ParsePlan("guest;table:Classic:TwoPlayer:5;auto;leave;quit", error);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->size(), 5u);
  EXPECT_EQ((*plan)[1].args, (std::vector<std::string>{"Classic", "TwoPlayer", "5"}));
  ASSERT_TRUE(autopilot::ParsePlan("register:a@b.co:secret1:Ann;private-create:Quick:1:3", error));
  ASSERT_TRUE(autopilot::ParsePlan("reset:a@b.co;email:a@b.co:secret2", error));
  for (const char* bad :
       {"guest;dance", "table:Classic:TwoPlayer", "email:a@b.co", "quit:now", "private-join", "reset"}) {
    EXPECT_FALSE(autopilot::ParsePlan(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ScreenTable, EveryScreenHasOneRowWithAName) {
  std::vector<std::string> names;
  for (const auto& screen : autopilot::Screens()) {
    ASSERT_NE(screen.name, nullptr);
    ASSERT_NE(screen.shown, nullptr) << screen.name;
    names.emplace_back(screen.name);
  }
  auto sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a picture's name is taken twice";
}

TEST(ScreenTable, ScreensAreRecognisedByWhatIsShownInWhichScene) {
  struct Case {
    const char* what;
    std::string scene;
    std::vector<std::string> shown;   ///< objects made and shown
    std::vector<std::string> hidden;  ///< objects made and hidden
    int playersAtTable;
    state::MyGameType type;
    std::vector<std::string> expected;
  };
  using T = state::MyGameType;
  const std::vector<Case> cases{
      {"the bare menu", "MenuScene", {"MenuCanvas"}, {"GameConfiguration", "ShopWindow"}, 0, T::TwoPlayer, {"menu"}},
      {"the menu under its configuration",
       "MenuScene",
       {"MenuCanvas", "GameConfiguration"},
       {"NotEnoughCoinsDialog"},
       0,
       T::TwoPlayer,
       {"menu-config"}},
      {"the coins dialog over the configuration",
       "MenuScene",
       {"MenuCanvas", "GameConfiguration", "NotEnoughCoinsDialog"},
       {},
       0,
       T::TwoPlayer,
       {"not-enough-coins"}},
      {"the match-up while searching",
       "MenuScene",
       {"MenuCanvas", "MatchPlayers"},
       {},
       1,
       T::FourPlayer,
       {"matchup-searching"}},
      {"the match-up with a second player",
       "MenuScene",
       {"MenuCanvas", "MatchPlayers"},
       {},
       2,
       T::FourPlayer,
       {"matchup"}},
      {"the coin shop's page", "MenuScene", {"ShopPageCoins"}, {}, 0, T::TwoPlayer, {"shop-coins", "shop-Coins"}},
      {"menu windows outside the menu scene",
       "GameScene",
       {"MenuCanvas", "TablesCanvas", "ReedeemCanvas"},
       {},
       0,
       T::TwoPlayer,
       {}},
      {"an object that is made but hidden", "MenuScene", {}, {"TablesCanvas", "MenuCanvas"}, 0, T::TwoPlayer, {}},
      {"no board: no notice of a lost link", "GameScene", {"ConnectionNotice"}, {}, 0, T::TwoPlayer, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine e;
    auto& game = state::GameManager::Instance();
    game.resetAllData();
    game.currentPlayersCount = c.playersAtTable;
    game.type = c.type;
    for (const auto& name : c.shown) e.CreateObject(name);
    for (const auto& name : c.hidden) e.CreateObject(name)->SetActive(false);
    const autopilot::ScreenContext context{e, game, c.scene, false, 0};
    EXPECT_EQ(autopilot::ScreensShown(context), c.expected);
  }
}

}  // namespace
