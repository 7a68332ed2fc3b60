// The two-seat show of the match-up screen, on one device whose room the test plays by hand.
#include <gtest/gtest.h>

#include "MatchUpDevice.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "matchmaking/TwoSeatPresentation.h"

namespace {

using matchmaking::TwoSeatPresentation;
using state::GameManager;

class TwoSeatShow : public MatchUpDevice {
 protected:
  void SetUp() override {
    MakeDevice(state::MyGameType::TwoPlayer, 1500);
    screen->foundPlayer = true;
    show = e.CreateObject("TwoSeatShow", screen->gameObject())->AddComponent<TwoSeatPresentation>();
    show->screen = screen;
    show->host = manager;
    screen->presentation = show;
    auto text = [&](const char* name) { return e.CreateObject(name, show->gameObject())->AddComponent<engine::Text>(); };
    show->spinningAvatar = e.CreateObject("Avatar", show->gameObject())->AddComponent<engine::Image>();
    show->opponentName = text("Name");
    show->myStakeText = text("Mine");
    show->oppoStakeText = text("Theirs");
    show->potText = text("Pot");
    show->potCoin = e.CreateObject("PotCoin", show->gameObject())->AddComponent<engine::Image>();
    show->coinPiles = e.CreateObject("Piles", show->gameObject());
    show->cantPlayNowOppo = e.CreateObject("CantPlay", show->gameObject());
    be.records["P2"] = Guest("Bob", "3");
    Search();
    rt.EnterRoom("r1", true);
  }

  TwoSeatPresentation* show = nullptr;
};

TEST_F(TwoSeatShow, TheStakesSlideIntoThePotAndTheMatchStartsOnceTheShowHasEnded) {
  clock.Frames(10);
  const std::string spun = show->spinningAvatar->sprite;
  clock.Frames(10);
  EXPECT_NE(show->spinningAvatar->sprite, spun) << "the avatars spin while the search runs";
  rt.PlayerEnters("P2");
  clock.Advance(TwoSeatPresentation::kSpinAfterFound + 0.02);
  EXPECT_EQ(show->spinningAvatar->sprite, "avatar:3");
  EXPECT_EQ(show->opponentName->text, "Bob");
  EXPECT_EQ(show->myStakeText->text, "1.5k");
  EXPECT_EQ(show->oppoStakeText->text, "1.5k");
  EXPECT_EQ(show->potText->text, "0");
  // Step by step the pot gains what the stakes lose, and the stake labels fade out.
  clock.Advance(TwoSeatPresentation::kPauseBeforeTransfer - 0.05);
  EXPECT_EQ(show->potText->text, "0");
  const double transferFrom = e.time();
  int steps = 0;
  std::string lastPot = show->potText->text;
  while (show->potText->text != "3k" && e.time() < transferFrom + 3.0) {
    clock.Frames(1);
    if (show->potText->text == lastPot || show->potText->text == "3k") continue;
    ++steps;
    lastPot = show->potText->text;
    EXPECT_EQ(std::stoi(show->potText->text) + 2 * std::stoi(show->myStakeText->text), 3000);
    EXPECT_EQ(show->myStakeText->text, show->oppoStakeText->text);
  }
  EXPECT_EQ(steps, TwoSeatPresentation::kTransferSteps - 1) << "the last step writes the pot in its short form";
  EXPECT_NEAR(e.time() - transferFrom, 0.05 + 49 * TwoSeatPresentation::kTransferStep, 0.04)
      << "the steps keep their pace";
  EXPECT_EQ(show->myStakeText->text, "0");
  EXPECT_LE(show->myStakeText->color.a, 1);
  EXPECT_EQ(Loads("GameScene"), 0) << "the board waits for the end of the show";
  EXPECT_EQ(rt.CountRaised(199), 0);
  clock.Advance(0.25);
  EXPECT_TRUE(show->matchStarted());
  EXPECT_EQ(show->potCoin->color.a, 255);
  ASSERT_EQ(rt.CountRaised(199), 1);
  for (const auto& r : rt.raised) {
    if (r.code == 199) {
      EXPECT_EQ(std::get<std::string>(r.content), "0-0");
    }
  }
  EXPECT_FALSE(show->gaveUp());
  EXPECT_EQ(Loads("GameScene"), 0);
  clock.Advance(0.5);
  EXPECT_EQ(Loads("GameScene"), 1);  // (which takes the menu's objects, the show with them)
}

TEST_F(TwoSeatShow, ThePotEndsHoldingBothStakesWhateverTheStake) {
  struct Case { int stake; const char* shown; const char* pot; };
  // The opponent sits in the room; the show is driven here directly, one stake after another.
  rt.state.players.push_back({7, "P2", "P2", false});
  for (auto c : {Case{1, "1", "2"}, Case{7, "7", "14"}, Case{999, "999", "2k"}, Case{1000000, "1M", "2M"}}) {
    GameManager::Instance().payoutCoins = c.stake;
    screen->reset();
    show->OpponentFound();
    clock.Advance(TwoSeatPresentation::kSpinAfterFound + 0.02);
    EXPECT_EQ(show->myStakeText->text, c.shown) << c.stake;
    clock.Advance(TwoSeatPresentation::kPauseBeforeTransfer + TwoSeatPresentation::kTransferSteps * TwoSeatPresentation::kTransferStep);
    EXPECT_EQ(show->potText->text, c.pot) << c.stake;
    EXPECT_EQ(show->myStakeText->text, "0") << c.stake;
  }
}

TEST_F(TwoSeatShow, AnOpponentGoneWhenTheSpinEndsMakesTheScreenGiveUpAndClose) {
  rt.PlayerEnters("P2");
  rt.PlayerLeaves("P2");
  clock.Advance(TwoSeatPresentation::kSpinAfterFound + 0.02);
  EXPECT_TRUE(show->gaveUp());
  EXPECT_TRUE(show->cantPlayNowOppo->activeSelf());
  EXPECT_FALSE(show->coinPiles->activeSelf());
  const int leaves = rt.leaveCalls;
  clock.Advance(TwoSeatPresentation::kGiveUpDelay - 0.1);
  EXPECT_EQ(rt.leaveCalls, leaves);
  clock.Advance(0.2);
  EXPECT_EQ(rt.leaveCalls, leaves + 1);
  EXPECT_FALSE(screen->matchPlayersCanvas->activeSelf());
  EXPECT_EQ(rt.keepAlive, 3000.0);
  EXPECT_EQ(rt.CountRaised(199), 0);
}

TEST_F(TwoSeatShow, ABotOpponentStaysSoTheStakesShowAndTheMatchStarts) {
  // Nobody joins: after 5 seconds the room closes, 3 seconds later the bot is announced and it
  // takes its seat within a second. A bot is no member of the room, which holds only this player.
  ASSERT_TRUE(clock.AdvanceUntil([] { return !GameManager::Instance().opponentsNames[0].empty(); }, 9.5));
  EXPECT_EQ(rt.state.players.size(), 1u);
  clock.Advance(TwoSeatPresentation::kSpinAfterFound + 0.02);
  EXPECT_FALSE(show->gaveUp());
  EXPECT_TRUE(show->showsStakes());
  EXPECT_EQ(show->myStakeText->text, "1.5k");
  EXPECT_FALSE(show->cantPlayNowOppo->activeSelf());
  const int leaves = rt.leaveCalls;
  // The board's scene replaces the menu (and the show with it) soon after the match starts, so the
  // show is looked at only up to its start.
  ASSERT_TRUE(clock.AdvanceUntil([&] { return show->matchStarted(); }, TwoSeatPresentation::kLength + 0.1));
  EXPECT_FALSE(show->gaveUp()) << "the match start gives up only when a person left";
  clock.Advance(TwoSeatPresentation::kGiveUpDelay + 1.0);
  EXPECT_EQ(rt.leaveCalls, leaves);
  EXPECT_EQ(Loads("GameScene"), 1);
}

TEST_F(TwoSeatShow, ThePlayersSettingIsReadWhenTheScreenOpens) {
  // The menu is built before the setting is stored (or changed): the screen reads it as it opens.
  struct Case {
    bool built;
    int stored;
    bool runs;
  };
  for (auto c : {Case{false, 1, true}, Case{true, 0, false}, Case{false, -1, false}}) {
    screen->foundPlayer = c.built;
    if (c.stored >= 0) e.prefs().SetInt("TwoSeatShow", c.stored);
    screen->reset();
    EXPECT_EQ(show->gameObject()->activeSelf(), c.runs) << c.built << " " << c.stored;
    EXPECT_EQ(show->running(), c.runs) << c.built << " " << c.stored;
    e.prefs().DeleteKey("TwoSeatShow");
  }
}

TEST_F(TwoSeatShow, OffItChangesNothingAndTheBoardLoadsAfterThreeSeconds) {
  screen->foundPlayer = false;
  screen->reset();
  EXPECT_FALSE(show->gameObject()->activeSelf());
  rt.PlayerEnters("P2");
  clock.Advance(2.9);
  EXPECT_FALSE(show->running());
  EXPECT_EQ(Loads("GameScene"), 0);
  clock.Advance(0.2);
  EXPECT_EQ(Loads("GameScene"), 1);
}

}  // namespace
