#include <gtest/gtest.h>

#include "../scenes/MatchFixture.h"
#include "engine/Widgets.h"
#include "rules/GameDiceController.h"
#include "table/BotSeats.h"
#include "table/GameFinishWindowController.h"
#include "table/PlayerAvatarController.h"
#include "table/PlayerInfoController.h"
#include "table/UpdatePlayerTimer.h"

using state::MyGameMode;
using table::GameGUIController;
using testing_support::Match;

TEST(TableTest, TurnOrderSortsIdsAndPlacesTheLocalSeatAtSlotZero) {
  engine::Random random;
  std::vector<std::shared_ptr<state::PlayerObject>> seats;
  for (const char* id : {"B7", "A3", "_BOT0", "C1"})
    seats.push_back(state::PlayerObject::Create(id, id, "", random, nullptr));
  GameGUIController::SortByIds(seats);
  std::vector<std::string> order;
  for (auto& s : seats) order.push_back(s->id);
  EXPECT_EQ(order, (std::vector<std::string>{"A3", "B7", "C1", "_BOT0"}));
  EXPECT_EQ(GameGUIController::ScreenSlots(2, true), (std::vector<int>{0, 2}));
  EXPECT_EQ(GameGUIController::ScreenSlots(2, false), (std::vector<int>{0, 1}));
  EXPECT_EQ(GameGUIController::ScreenSlots(3, true), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(GameGUIController::ScreenSlots(4, true), (std::vector<int>{0, 1, 2, 3}));
}

TEST(TableTest, EveryDeviceOfARoomSeesTheSameSeatOrderAroundTheBoard) {
  // slotOf[device][player]: where that device draws that player. The board is only turned between
  // devices, so the slot distance between two players must be the same everywhere.
  struct Case {
    int seats;
    bool diagonal;
  };
  for (auto c : {Case{2, true}, Case{2, false}, Case{3, true}, Case{4, true}}) {
    int slotOf[4][4] = {};
    for (int device = 0; device < c.seats; ++device) {
      auto slots = GameGUIController::ScreenSlots(c.seats, c.diagonal, device);
      ASSERT_EQ(slots.size(), static_cast<size_t>(c.seats));
      EXPECT_EQ(slots[0], 0) << "the local player sits at slot 0";
      for (int k = 0; k < c.seats; ++k) slotOf[device][(device + k) % c.seats] = slots[static_cast<size_t>(k)];
    }
    for (int device = 1; device < c.seats; ++device)
      for (int a = 0; a < c.seats; ++a)
        for (int b = 0; b < c.seats; ++b)
          EXPECT_EQ((slotOf[device][a] - slotOf[device][b] + 4) % 4, (slotOf[0][a] - slotOf[0][b] + 4) % 4)
              << c.seats << " seats, device " << device << ", players " << a << " and " << b;
  }
}

TEST(TableTest, PrizesBySeatCount) {
  EXPECT_EQ(GameGUIController::Prizes(2, 100), (std::pair<int, int>{200, 0}));
  EXPECT_EQ(GameGUIController::Prizes(3, 100), (std::pair<int, int>{200, 100}));
  EXPECT_EQ(GameGUIController::Prizes(4, 100), (std::pair<int, int>{300, 100}));
  EXPECT_EQ(GameGUIController::Prizes(1, 100), (std::pair<int, int>{100, 0}));
}

TEST(TableTest, TwoSeatOfflineMatchPlacesTheBotOnTheDiagonalAndChargesTheStake) {
  Match m(2);
  EXPECT_FALSE(m.table->Players[1]->activeSelf());
  EXPECT_FALSE(m.table->Players[3]->activeSelf());
  EXPECT_FALSE(m.table->PlayersDices[1]->activeSelf()) << "no die beside an empty corner";
  EXPECT_FALSE(m.table->PlayersDices[3]->activeSelf());
  EXPECT_TRUE(m.table->Players[2]->activeSelf());
  EXPECT_EQ(m.gm().playerObjects[1]->dice, m.table->PlayersDices[2]);
  // Offline the local seat is not mistaken for a player who left.
  EXPECT_EQ(m.table->ActivePlayersInRoom, 2);
  // The cache shows the stake; the server charges it, so no write carries coins or counters.
  EXPECT_EQ(m.gm().myPlayerData->GetCoins(), 900);
  EXPECT_EQ(m.gm().myPlayerData->GetPlayedGamesCount(), 4);
  EXPECT_TRUE(m.backend.writes.empty());
  EXPECT_FALSE(m.table->SecondPrizeObject->activeSelf());
  EXPECT_TRUE(m.realtime.sent.empty()) << "an offline match sends nothing";
}

TEST(TableTest, WinnerIsPaidAndTheLoneBotTakesTheNextPlace) {
  Match m(2);
  m.clock.Advance(0.2);
  m.BringHome(0);
  m.table->SetFinishGame("LOCAL", true);
  EXPECT_TRUE(m.table->FinishWindowActive);
  ASSERT_EQ(m.table->playersFinished.size(), 2u);
  EXPECT_EQ(m.table->playersFinished[1]->id, "_BOT0");
  auto& data = *m.gm().myPlayerData;
  EXPECT_EQ(data.GetCoins(), 1100);  // 1000 - 100 stake + 200 prize
  EXPECT_EQ(data.GetTotalEarnings(), 250);
  EXPECT_EQ(data.GetTwoPlayerWins(), 2);
  EXPECT_TRUE(m.backend.writes.empty()) << "the server pays the prize";
  EXPECT_EQ(m.ads.shown, 1);
  m.table->ShowGameFinishWindow();
  EXPECT_EQ(m.ads.shown, 1) << "the window opens once";
}

TEST(TableTest, FourSeatsTheMatchRunsOnUntilOneBotIsLeft) {
  Match m(4);
  m.clock.Advance(0.2);
  m.table->SetFinishGame("_BOT0", false);
  EXPECT_TRUE(m.table->playersFinished.empty()) << "the rules place no seat whose pawns are not home";
  m.BringHome(1);
  m.BringHome(0);
  m.table->SetFinishGame("_BOT0", false);
  m.table->SetFinishGame("LOCAL", true);  // second place
  EXPECT_FALSE(m.table->FinishWindowActive);
  EXPECT_TRUE(m.table->TIPButtonObject->activeSelf());
  EXPECT_EQ(m.gm().myPlayerData->GetCoins(), 1000);  // 1000 - 100 + 100
  EXPECT_EQ(m.gm().myPlayerData->GetFourPlayerWins(), 2) << "second place is no win";
  m.table->LeaveGame(false);
  EXPECT_TRUE(m.table->FinishWindowActive) << "a placed player leaves through the results";
}

TEST(TableTest, LastBotFinishingEndsTheMatchWithoutTheLocalPlayer) {
  Match m(4);
  m.clock.Advance(0.2);
  for (int seat = 0; seat < 3; ++seat) m.BringHome(seat);
  m.table->SetFinishGame("LOCAL", true);
  m.table->SetFinishGame("_BOT1", false);
  ASSERT_FALSE(m.table->FinishWindowActive);
  m.table->SetFinishGame("_BOT0", false);
  EXPECT_TRUE(m.table->FinishWindowActive);
  ASSERT_EQ(m.table->playersFinished.size(), 4u);
  EXPECT_EQ(m.table->playersFinished[3]->id, "_BOT2");
  // No turn is handed on once the results are up, and bots stop playing.
  int before = m.table->currentPlayerIndex;
  m.clock.Advance(10);
  EXPECT_EQ(m.table->currentPlayerIndex, before);
}

TEST(TableTest, LocalPlayerLeftAloneTakesTheLastPlace) {
  Match m(2);
  m.clock.Advance(0.2);
  m.BringHome(1);
  m.table->SetFinishGame("_BOT0", false);
  EXPECT_TRUE(m.table->FinishWindowActive);
  EXPECT_EQ(m.gm().myPlayerData->GetCoins(), 900) << "second place of two takes nothing";
  m.table->SetFinishGame("_BOT0", false);
  EXPECT_EQ(m.table->playersFinished.size(), 2u) << "a seat holds one place";
}

TEST(TableTest, ClockWarnsOnceInItsLastQuarterAndEndsNothingOffline) {
  Match m(2);
  m.clock.Advance(0.2);
  auto* clock = m.table->PlayersTimers[0]->GetComponent<table::UpdatePlayerTimer>();
  ASSERT_TRUE(m.table->PlayersTimers[0]->activeSelf());
  m.clock.Advance(14.5);
  EXPECT_EQ(m.Played("clock_warning"), 0);
  m.clock.Advance(1.0);
  EXPECT_EQ(m.Played("clock_warning"), 1);
  clock->Pause();
  float held = clock->FillAmount();
  m.clock.Advance(2.0);
  EXPECT_FLOAT_EQ(clock->FillAmount(), held);
  clock->restartTimer();
  EXPECT_FLOAT_EQ(clock->FillAmount(), 1.0f);
  m.clock.Advance(25.0);
  EXPECT_EQ(clock->FillAmount(), 0.0f);
  EXPECT_TRUE(m.gm().stopTimer);
  EXPECT_EQ(m.Played("clock_warning"), 1) << "later turns run silent";
  EXPECT_EQ(m.table->currentPlayerIndex, 0) << "offline an empty clock ends nothing";
  EXPECT_EQ(clock->runOuts, 0);
}

TEST(TableTest, OnlineLocalClockRunningOutRollsOnce) {
  Match m(2);
  m.gm().offlineMode = false;
  m.clock.Advance(0.2);
  auto* clock = m.table->PlayersTimers[0]->GetComponent<table::UpdatePlayerTimer>();
  m.clock.Advance(20.1);
  EXPECT_EQ(clock->runOuts, 1);
  EXPECT_GE(m.ludo->stats.rolls + (m.Played("dice_roll") > 0 ? 1 : 0), 1u) << "the die rolled by itself";
  m.gm().offlineMode = true;
}

TEST(TableTest, BotsAndTheirRecords) {
  engine::Random random(3);
  std::vector<std::string> avatars{"avatar:0", "avatar:1", "avatar:2"};
  for (int i = 0; i < 300; ++i) {
    auto bot = table::BotSeats::MakeBot(1, random, avatars);
    EXPECT_EQ(bot.id, "_BOT1");
    ASSERT_EQ(bot.name.size(), 11u);
    int number = std::stoi(bot.name.substr(5));
    EXPECT_TRUE(number >= 100000 && number <= 999998);
    EXPECT_NE(bot.avatar, "avatar:2") << "the last avatar is never a bot's";
  }
  auto seat = state::PlayerObject::Create("Guest1", "_BOT0", "avatar:1", random, nullptr);
  ASSERT_TRUE(seat->isBot && seat->data && seat->data->hasData());
  EXPECT_GE(seat->data->GetPlayedGamesCount(), 500);
  EXPECT_EQ(seat->data->GetTotalEarnings() % 100, 0);
  EXPECT_EQ(table::PlayerInfoController::WinRateText(0, 0), "0%");
  EXPECT_EQ(table::PlayerInfoController::WinRateText(3, 7), "43%");
  EXPECT_EQ(table::PlayerInfoController::WinRateText(180, 600), "30%");
}

TEST(TableTest, ResultsWindowRows) {
  Match m(4);
  m.clock.Advance(0.2);
  m.table->SetFinishGame("LOCAL", true);
  m.table->ShowGameFinishWindow();
  auto* window = m.table->GameFinishWindow->GetComponent<table::GameFinishWindowController>();
  for (int row = 0; row < 4; ++row) EXPECT_TRUE(window->AvatarsMain[row]->activeSelf()) << row;
  EXPECT_TRUE(window->Backgrounds[0]->activeSelf());
  for (int row = 1; row < 4; ++row) EXPECT_FALSE(window->placeIndicators[row]->activeSelf()) << row;
  EXPECT_FALSE(window->PrizeMainObjects[1]->activeSelf());
}

TEST(TableTest, ARefereedMatchShowsThePrizePendingUntilTheServerPaysAndAddsNoCoinsOfItsOwn) {
  Match m(2);
  m.gm().prize = state::GameManager::Prize::Pending;  // as the seats the server fixed set it
  m.clock.Advance(0.2);
  const auto before = m.gm().myPlayerData->GetCoins();
  m.BringHome(0);
  m.table->SetFinishGame("LOCAL", true);
  ASSERT_TRUE(m.table->FinishWindowActive);
  EXPECT_EQ(m.gm().myPlayerData->GetCoins(), before) << "the device adds no prize it worked out";
  auto* window = m.table->GameFinishWindow->GetComponent<table::GameFinishWindowController>();
  auto prizeShown = [&] { return window->prizeText[0]->GetComponent<engine::Text>()->text; };
  EXPECT_EQ(prizeShown(), "Prize pending");
  m.clock.Frames(3);
  EXPECT_EQ(prizeShown(), "Prize pending") << "still nothing from the server";
  m.gm().prize = state::GameManager::Prize::Paid;
  m.clock.Frames(1);
  EXPECT_EQ(prizeShown(), "200");
  m.gm().prize = state::GameManager::Prize::Refused;
  m.clock.Frames(1);
  EXPECT_EQ(prizeShown(), "Refunded");
}

TEST(TableTest, BotsRollFromTheRoomsScriptInOrder) {
  Match m(4, MyGameMode::Classic, true);
  m.gm().botDiceValues = {4, 1, 6};
  std::vector<int> rolled;
  uint64_t seen = 0;
  for (int frame = 0; frame < 60 * 600 && rolled.size() < 8; ++frame) {
    m.clock.Frames(1);
    if (m.ludo->botRollsMade() == seen) continue;
    seen = m.ludo->botRollsMade();
    rolled.push_back(m.ludo->SeatDie(m.table->currentPlayerIndex)->steps);
  }
  m.gm().botDiceValues.clear();
  EXPECT_EQ(rolled, (std::vector<int>{4, 1, 6, 4, 1, 6, 4, 1})) << "the k-th bot roll takes entry k mod 3";
}

TEST(TableTest, AutoPlaySwitchedOnMidTurnPlaysOnAndTheResultsCanBeLeft) {
  Match m(2);
  m.e.scenes().Register("MenuScene", [](engine::Engine&) {});
  m.clock.Advance(0.5);
  auto& gm = m.gm();
  ASSERT_TRUE(gm.miniGame->AwaitsRoll(0)) << "the local die waits for a tap";
  m.clock.Advance(5.0);
  EXPECT_EQ(m.ludo->stats.rolls, 0u);
  gm.miniGame->SetAutoPlay(true);
  EXPECT_TRUE(m.ludo->autoToggle->isOn()) << "the switch shows it";
  m.clock.Advance(3.0);
  EXPECT_GE(m.ludo->stats.rolls, 1u) << "the waiting roll was played";
  ASSERT_TRUE(m.clock.AdvanceUntil([&] { return gm.table->MatchOver(); }, 3600.0));
  std::vector<std::string> places = gm.table->PlaceIds();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_NE(places[0], places[1]);
  gm.table->LeaveResults();
  m.clock.Frames(1);
  EXPECT_EQ(m.e.scenes().activeScene(), "MenuScene");
  EXPECT_EQ(gm.table, nullptr) << "the table is gone with its scene";
}

TEST(TableTest, LeavingARunningMatchAsksFirstAndPlayAgainRemembersTheTable) {
  Match m(2, MyGameMode::Quick, false, 5);
  m.clock.Advance(0.2);
  auto* leave = m.e.Find("LeaveButton");
  auto* confirm = m.e.Find("BoardScreen")->FindChild("LeaveConfirm");
  ASSERT_TRUE(leave && confirm);
  leave->GetComponent<engine::Button>()->Click();
  m.e.Step(0);
  EXPECT_TRUE(confirm->activeSelf()) << "a running match asks before its stake is lost";
  EXPECT_EQ(m.e.scenes().activeScene(), "GameScene");
  EXPECT_NE(confirm->FindChild("Box")->FindChild("Text")->GetComponent<engine::Text>()->text.find("5 coins"),
            std::string::npos);
  confirm->FindChild("Box")->FindChild("Stay")->GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(confirm->activeSelf());
  EXPECT_EQ(m.e.scenes().activeScene(), "GameScene");
  // Once the player holds a place the same tap opens the results at once, without a question.
  m.BringHome(0);
  m.table->SetFinishGame("LOCAL", true);
  leave->GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(confirm->activeSelf());
  EXPECT_TRUE(m.table->FinishWindowActive);
  // "Play again" keeps the table for the menu: offline, two seats, the same fee.
  auto* again = m.e.Find("PlayAgain");
  ASSERT_TRUE(again && again->activeInHierarchy());
  again->GetComponent<engine::Button>()->Click();
  const auto wanted = m.gm().playAgain;
  m.gm().playAgain = {};
  EXPECT_TRUE(wanted.wanted);
  EXPECT_TRUE(wanted.offline);
  EXPECT_EQ(wanted.seats, 2);
  EXPECT_EQ(wanted.stake, 5);
}

TEST(TableTest, TheTurnRingTurnsRedAndPulsesInItsLastQuarter) {
  const engine::Color own{40, 200, 60, 255};
  EXPECT_EQ(table::UpdatePlayerTimer::RingColor(own, 0.5f, 10.0), own);
  EXPECT_EQ(table::UpdatePlayerTimer::RingColor(own, 0.25f, 15.0), own);
  auto strong = table::UpdatePlayerTimer::RingColor(own, 0.2f, 16.0);
  auto light = table::UpdatePlayerTimer::RingColor(own, 0.2f, 16.25);
  EXPECT_GT(strong.r, 200);
  EXPECT_LT(strong.g, 60);
  EXPECT_GT(light.g, strong.g + 60) << "the warning pulses, it does not just sit red";
}
