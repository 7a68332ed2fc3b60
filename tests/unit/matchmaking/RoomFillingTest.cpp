#include <gtest/gtest.h>

#include "MatchUpDevice.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "matchmaking/BotMoveScript.h"
#include "matchmaking/ControlAvatars.h"
#include "signin/PlayFabManager.h"
#include "state/GameManager.h"

namespace {

using state::GameManager;

class RoomFilling : public MatchUpDevice {
 protected:
  // MakeDevice resets the shared GameManager, so a test must change its settings after this call,
  // not before. The stake stays at the default of 1.
  void SetUpTable(state::MyGameType type) {
    MakeDevice(type);
    Search();
  }
};

TEST_F(RoomFilling, SearchFiltersOnTheMatchKeyAndCreatesARoomWithTheTableSizeAndABotScript) {
  SetUpTable(state::MyGameType::FourPlayer);
  ASSERT_EQ(rt.joinRandomCalls, 1);
  // The key joins mode, table type and stake, here Classic, FourPlayer and 1, so only tables alike
  // in all three are matched.
  EXPECT_EQ(std::get<std::string>(rt.lastExpected.at("m")), "ClassicFourPlayer1");
  EXPECT_EQ(rt.lastMaxPlayers, 4);
  EXPECT_EQ(rt.lastOptions.maxPlayers, 4);
  auto script = matchmaking::BotMoveScript::Parse(std::get<std::string>(rt.lastOptions.customProperties.at("bt")));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->diceValues.size(), 100u);
  // Entering the room installs its script on this device too.
  rt.EnterRoom("r1", true);
  EXPECT_EQ(GameManager::Instance().botDiceValues, script->diceValues);
}

TEST_F(RoomFilling, ALoneGuestAtAFourSeatTableGetsThreeBotsAndTheMatchStarts) {
  SetUpTable(state::MyGameType::FourPlayer);
  auto& gm = GameManager::Instance();
  rt.EnterRoom("r1", true);
  EXPECT_TRUE(gm.roomOwner);
  // The two steps bracket the five-second limit: the room is still open at 4.9 seconds and closed
  // at 5.1.
  clock.Advance(4.9);
  EXPECT_TRUE(rt.state.isOpen);
  clock.Advance(0.2);
  EXPECT_FALSE(rt.state.isOpen);
  EXPECT_FALSE(rt.state.isVisible);
  EXPECT_EQ(rt.CountRaised(173), 0);  // the creator announces the bots 3 seconds later
  clock.Advance(3.0);
  EXPECT_EQ(rt.CountRaised(173), 1);
  // Bot i arrives i + 0..0.9 seconds after the announcement.
  const double announced = e.time();
  for (int i = 0; i < 3; ++i) {
    // The limit is the time left until this bot's latest arrival, not a fresh wait. If bot 0 came
    // after 0.4 seconds, bot 1 has 1 + 0.95 - 0.4 = 1.55 seconds left.
    ASSERT_TRUE(clock.AdvanceUntil([&] { return !gm.opponentsNames[i].empty(); }, announced + i + 0.95 - e.time())) << i;
    EXPECT_GE(e.time(), announced + i - 0.05) << i;
    EXPECT_EQ(gm.opponentsIDs[i], "_BOT" + std::to_string(i));
    // "Guest" takes five characters, which leaves six for the rest of the name.
    EXPECT_EQ(gm.opponentsNames[i].size(), 11u);
    EXPECT_EQ(gm.opponentsNames[i].rfind("Guest", 0), 0u);
    EXPECT_NE(gm.opponentsAvatars[i], "avatar:15");  // the last avatar is never a bot's
  }
  EXPECT_EQ(gm.currentPlayersCount, 4);
  // Counted from the last bot's arrival, where the loop stopped: the board loads about three
  // seconds later, so not at 2.9 but by 3.1.
  clock.Advance(2.9);
  EXPECT_EQ(Loads("GameScene"), 0);
  clock.Advance(0.2);
  EXPECT_EQ(Loads("GameScene"), 1);
  EXPECT_EQ(rt.CountRaised(174), 1);
}

TEST_F(RoomFilling, AnOpponentShowingTheirSocialPictureIsShownWithIt) {
  SetUpTable(state::MyGameType::FourPlayer);
  auto& gm = GameManager::Instance();
  be.records["P2"] = {{"LoggedType", "Facebook"}, {"PlayerName", "Ada"}, {"AvatarIndex", "fb"},
                      {"PlayerAvatarUrl", "http://pictures.test/ada.png"}};
  // "fb" is not an avatar number, so without a picture address the opponent falls back to avatar
  // 0.
  be.records["P3"] = {{"LoggedType", "Facebook"}, {"PlayerName", "Bo"}, {"AvatarIndex", "fb"}};  // no address
  rt.EnterRoom("r1", true);
  rt.PlayerEnters("P2");
  rt.PlayerEnters("P3");
  EXPECT_EQ(gm.opponentsAvatars[0], "remote:http://pictures.test/ada.png");
  EXPECT_EQ(gm.opponentsAvatars[1], "avatar:0");
}

TEST_F(RoomFilling, ASecondPlayerBeforeFiveSecondsGetsNoBots) {
  SetUpTable(state::MyGameType::TwoPlayer);
  auto& gm = GameManager::Instance();
  be.records["P2"] = Guest("Bob", "3");
  rt.EnterRoom("r1", true);
  clock.Advance(3.0);
  rt.PlayerEnters("P2");
  EXPECT_FALSE(rt.state.isOpen);  // the table is full
  EXPECT_EQ(gm.opponentsIDs[0], "P2");
  EXPECT_EQ(gm.opponentsNames[0], "Bob");
  EXPECT_EQ(gm.opponentsAvatars[0], "avatar:3");
  // Thirteen seconds after entering, well past the eight at which a lone creator would have
  // announced bots, so the countdown must have been called off.
  clock.Advance(10.0);
  EXPECT_EQ(rt.CountRaised(173), 0);
  EXPECT_TRUE(gm.opponentsIDs[1].empty());
  EXPECT_EQ(Loads("GameScene"), 1);
  EXPECT_EQ(rt.CountRaised(174), 1);
}

TEST_F(RoomFilling, AJoiningDeviceAddsBotsWhenTheCreatorSaysSoAndIgnoresItsOwnAnnouncement) {
  SetUpTable(state::MyGameType::FourPlayer);
  auto& gm = GameManager::Instance();
  be.records["HOST"] = Guest("Host", "2");
  rt.EnterRoom("r1", false, {{1, "HOST", "HOST", false}});
  EXPECT_EQ(gm.opponentsIDs[0], "HOST");
  // The count includes this device: itself and the host.
  EXPECT_EQ(gm.currentPlayersCount, 2);
  rt.Deliver(173, std::monostate{}, rt.localActor);  // raised by this device itself: ignored
  EXPECT_TRUE(gm.opponentsIDs[1].empty());
  rt.Deliver(173, std::monostate{}, 1);
  EXPECT_FALSE(rt.state.isOpen);
  // A bot's id carries its slot number, not a count of bots. The host holds slot 0, so the first
  // bot here is _BOT1.
  EXPECT_EQ(gm.opponentsIDs[1], "_BOT1");
  EXPECT_EQ(gm.opponentsIDs[2], "_BOT2");
  // The bot in slot 2 may take up to 2 + 0.9 seconds to arrive, so three seconds cover both bots.
  clock.Advance(3.0);
  EXPECT_EQ(gm.currentPlayersCount, 4);
  EXPECT_EQ(rt.CountRaised(173), 0);  // only the master announces
  // The creator's start event loads the board once, whatever else triggers it.
  rt.Deliver(174, std::monostate{}, 1);
  rt.Deliver(174, std::monostate{}, 1);
  manager->LoadGameScene();
  clock.Frames(1);
  EXPECT_EQ(Loads("GameScene"), 1);
}

TEST_F(RoomFilling, APlayerLeavingFreesTheSlotForTheNextAndTheCountdownStartsAgain) {
  SetUpTable(state::MyGameType::FourPlayer);
  auto& gm = GameManager::Instance();
  for (const char* id : {"A", "B", "C"}) be.records[id] = Guest(id, "1");
  rt.EnterRoom("r1", true);
  rt.PlayerEnters("A");
  rt.PlayerEnters("B");
  EXPECT_EQ(gm.opponentsIDs[1], "B");
  rt.PlayerLeaves("A");
  // Slots do not shift when a player leaves: B stays in slot 1 and slot 0 is left empty, which is
  // why C lands there.
  EXPECT_TRUE(gm.opponentsIDs[0].empty());
  EXPECT_EQ(gm.currentPlayersCount, 2);
  rt.PlayerEnters("C");
  EXPECT_EQ(gm.opponentsIDs[0], "C");
  // Three players of four: bots fill the last seat five seconds after the last arrival.
  clock.Advance(4.9);
  EXPECT_EQ(rt.CountRaised(173), 0);
  // Brings the total to 8.2 seconds since C arrived, just past the five-second wait plus the three
  // seconds before the announcement.
  clock.Advance(3.3);
  EXPECT_EQ(rt.CountRaised(173), 1);
  EXPECT_EQ(gm.opponentsIDs[2], "_BOT2");
}

TEST_F(RoomFilling, APrivateRoomNeverGetsBotsAndShowsItsCode) {
  auto& gm = GameManager::Instance();
  SetUpTable(state::MyGameType::Private);
  manager->CreatePrivateRoom();
  ASSERT_EQ(rt.createdNames.size(), 1u);
  const std::string code = rt.createdNames[0];
  // The room's name is itself the code: eight digits.
  EXPECT_EQ(code.size(), 8u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  // The stake and the mode travel as room properties, because someone joining by code has not
  // chosen them and must take them from the room.
  EXPECT_EQ(std::get<int32_t>(rt.lastOptions.customProperties.at("pc")), 1);
  EXPECT_EQ(std::get<int32_t>(rt.lastOptions.customProperties.at("md")), static_cast<int32_t>(gm.mode));
  rt.EnterRoom(code, true);
  EXPECT_EQ(gm.privateRoomID, code);
  // A random table would have announced its bots after eight seconds.
  clock.Advance(20.0);
  EXPECT_EQ(rt.CountRaised(173), 0);
  EXPECT_TRUE(gm.opponentsIDs[0].empty());
}

TEST_F(RoomFilling, AJoinerByCodePlaysForTheRoomsStakeAndRulesOrLeavesWhenItCannotPay) {
  auto& gm = GameManager::Instance();
  SetUpTable(state::MyGameType::Private);
  screen->FailedToJoinRoomWindow = e.CreateObject("JoinFailed");
  screen->FailedToJoinRoomWindow->SetActive(false);
  be.records["HOST"] = Guest("Host", "1");
  struct Case { int coins; bool stays; };
  // The room's stake is 5, so 10 coins are enough and 4 are not. The paying case has to come
  // first, since the loop does not hide the failure window again once it is shown.
  for (auto c : {Case{10, true}, Case{4, false}}) {
    gm.JoinedByID = true;
    // Stake and mode are set to values other than the room's, so the checks below can pass only if
    // both were taken from the room.
    gm.payoutCoins = 0;
    gm.mode = state::MyGameMode::Classic;
    gm.myPlayerData = std::make_shared<accounts::MyPlayerData>(
        std::make_shared<services::UserData>(services::UserData{{"Coins", std::to_string(c.coins)}}), false);
    // The fake's counter runs on across both cases, so only the difference counts.
    int leaves = rt.leaveCalls;
    rt.EnterRoom("12345678", false, {{1, "HOST", "HOST", false}}, {{"pc", int32_t{5}}, {"md", int32_t{2}}});
    EXPECT_EQ(gm.payoutCoins, 5) << c.coins;
    EXPECT_EQ(gm.mode, state::MyGameMode::Quick) << c.coins;
    EXPECT_EQ(rt.leaveCalls - leaves, c.stays ? 0 : 1) << c.coins;
    EXPECT_EQ(screen->FailedToJoinRoomWindow->activeSelf(), !c.stays) << c.coins;
  }
}

TEST_F(RoomFilling, APrivateRoomIsTitledAsSuchSaysWhyItCannotStartYetAndItsJoinerCanCancel) {
  auto& gm = GameManager::Instance();
  MakeDevice(state::MyGameType::Private);
  screen->titleText = e.CreateObject("Title")->AddComponent<engine::Text>();
  screen->startHint = e.CreateObject("StartHint")->AddComponent<engine::Text>();
  screen->startButtonPrivate = e.CreateObject("StartPrivate")->AddComponent<engine::Button>();
  screen->cancelGameButton = e.CreateObject("CancelMatch");
  screen->CancelButton = e.CreateObject("CancelPrivate");
  screen->stakeText = e.CreateObject("Stake")->AddComponent<engine::Text>();
  screen->emptySeatText[0] = e.CreateObject("Seat0")->AddComponent<engine::Text>();
  rt.ReachLobby();
  screen->reset();
  EXPECT_EQ(screen->titleText->text, "Private room");
  EXPECT_EQ(screen->emptySeatText[0]->text, "Waiting for a friend") << "nobody is searched for: a friend is awaited";
  EXPECT_FALSE(screen->cancelGameButton->activeSelf()) << "a private room cancels at once, not after a grace";
  EXPECT_TRUE(screen->startButtonPrivate->gameObject()->activeSelf());
  EXPECT_NE(screen->startHint->text.find("once a friend has joined"), std::string::npos);
  screen->SetPrivateStartUsable(true);
  EXPECT_FALSE(screen->startHint->gameObject()->activeSelf());
  // A player who joined by code: no start of their own, a word on who starts, and a cancel that
  // leaves the room although the creator is in it.
  gm.JoinedByID = true;
  screen->reset();
  EXPECT_FALSE(screen->startButtonPrivate->gameObject()->activeSelf());
  EXPECT_EQ(screen->startHint->text, "The room's creator starts the match.");
  be.records["HOST"] = Guest("Host", "1");
  rt.EnterRoom("12345678", false, {{1, "HOST", "HOST", false}}, {{"pc", int32_t{0}}, {"md", int32_t{0}}});
  EXPECT_TRUE(screen->CancelButton->activeSelf());
  // The joiner sees the stake the room plays for (0 here: a free room), not a stake of its own.
  EXPECT_EQ(screen->stakeText->text, "A friend's room: no stake, free to play");
  int leaves = rt.leaveCalls;
  screen->CancelPrivateRoom();
  EXPECT_EQ(rt.leaveCalls - leaves, 1);
  EXPECT_FALSE(screen->matchPlayersCanvas->activeSelf());
  // A random table keeps its search title and its searching seats.
  EXPECT_EQ(matchmaking::ControlAvatars::TitleFor(state::MyGameType::FourPlayer), "Finding players");
  EXPECT_EQ(matchmaking::ControlAvatars::EmptySeatText(state::MyGameType::FourPlayer), "Searching...");
  EXPECT_EQ(matchmaking::ControlAvatars::StakeLineFor(state::MyGameType::TwoPlayer, false, 1), "Stake: 1 coin each");
  EXPECT_EQ(matchmaking::ControlAvatars::StakeLineFor(state::MyGameType::Private, true, 50),
            "A friend's room: stake 50 coins each");
}

TEST_F(RoomFilling, EveryWaitingSeatCanCancelUntilTheTableIsFull) {
  struct Case {
    state::MyGameType type;
    int others;  ///< players already in the room this device joins
    bool leaves;
  };
  for (const auto& c : {Case{state::MyGameType::FourPlayer, 1, true}, Case{state::MyGameType::TwoPlayer, 1, false}}) {
    SCOPED_TRACE(c.type == state::MyGameType::TwoPlayer ? "a full table of two" : "two of four");
    SetUpTable(c.type);
    screen->cancelGameButton = e.CreateObject("CancelMatch");
    screen->backButton = screen->cancelGameButton;
    screen->statusText = e.CreateObject("Status")->AddComponent<engine::Text>();
    rt.EnterRoom("r1", false, {{1, "HOST", "HOST", false}});
    EXPECT_TRUE(screen->cancelGameButton->activeSelf()) << "a joiner has a Cancel too";
    int leaves = rt.leaveCalls;
    screen->cancelMatching();
    EXPECT_FALSE(screen->cancelGameButton->activeSelf());
    clock.Advance(3.1);
    EXPECT_EQ(rt.leaveCalls - leaves, c.leaves ? 1 : 0);
    if (!c.leaves) {
      EXPECT_TRUE(screen->cancelGameButton->activeSelf()) << "the Cancel comes back";
      EXPECT_EQ(screen->statusText->text, matchmaking::ControlAvatars::kCancelTooLate);
    }
    e.DestroyAllNow();
    loads.clear();
  }
}

TEST_F(RoomFilling, LosingTheConnectionReturnsToTheSignInScene) {
  SetUpTable(state::MyGameType::TwoPlayer);
  rt.EnterRoom("r1", true);
  rt.Drop("ServerShutdown");
  // Gives the scene change frames in which to run before the checks.
  clock.Frames(2);
  EXPECT_EQ(Loads("LoginSplash"), 1);
  // The old session manager must be gone and no longer listening, or later service callbacks would
  // reach an object that was torn down.
  EXPECT_EQ(accounts::PlayFabManager::Current(), nullptr);
  EXPECT_TRUE(rt.listeners.empty());
}

}  // namespace
