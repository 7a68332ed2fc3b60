// Two whole clients (sign-in, menu, match-up, board, results, session managers, autopilot) in the
// test's process against the in-process server, all on the virtual clock: the journeys of two real devices in
// milliseconds instead of minutes. The journeys of tests/journeys are the same ones the real processes play
// (tests/e2e/online); the checks of the devices' screens and state are this tier's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "matchmaking/ConnectionLostController.h"
#include "server/store/Store.h"
#include "table/LeaveMatchDialog.h"
#include "tests/inprocess/support/GameDevice.h"
#include "tests/inprocess/support/InProcessTable.h"
#include "tests/journeys/TableJourneys.h"

namespace ludo::inprocess {
namespace {

using boost::json::object;

int Coins(const object& o) { return static_cast<int>(o.at("coins").to_number<int64_t>()); }
std::string First(const object& end) { return std::string(end.at("places").as_array().at(0).as_string()); }

// The text of the menu's dialog about the device's last seat ("" when the menu shows none).
std::string SeatLostText(GameDevice& device) {
  std::string text;
  device.Within([&] {
    auto* label = device.engine().Find("SeatLostText");
    auto* t = label ? label->GetComponent<engine::Text>() : nullptr;
    if (t && label->activeInHierarchy()) text = t->text;
  });
  return text;
}

// The in-process server referees every match with the real server's clocks, as ludo-server does.
class TwoDevices : public InProcessTable {};

TEST_F(TwoDevices, TwoGuestsAtATwoSeatTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins) {
  journeys::TwoGuestsAtATwoSeatTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins(
      *this, [&](const object& signedA, const object& signedB) {
        // Each device's own game state: its own seat, its own name.
        EXPECT_EQ(Game("a").game().myPlayFabId, Str(signedA, "id"));
        EXPECT_EQ(Game("b").game().myPlayFabId, Str(signedB, "id"));
        EXPECT_NE(Game("a").game().myPlayerIndex, Game("b").game().myPlayerIndex);
      });
}

// Two humans at a four-seat table, the server's bots in the other two seats, over modes and seeds.
class TwoHumansAndTwoBots : public TwoDevices, public ::testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(TwoHumansAndTwoBots, EndWithTheSameBoardAndPlaces) {
  const auto [mode, seed] = GetParam();
  // Links unlike each other and uneven, so the devices hear the server's messages at other times.
  network.SetLink("a", {15, 40});
  network.SetLink("b", {40, 90});
  journeys::TwoHumansAndTwoBotsEndWithTheSameBoardAndPlaces(*this, mode, static_cast<std::uint64_t>(seed));
}

// `Range` leaves out its end, so the seeds are 1 to 6 and the three modes make 18 cases.
INSTANTIATE_TEST_SUITE_P(ManySeeds, TwoHumansAndTwoBots,
                         ::testing::Combine(::testing::Values("Classic", "Quick", "Master"), ::testing::Range(1, 7)),
                         [](const auto& param) {
                           // Test names must be unique and made of letters, digits and
                           // underscores, hence "ClassicSeed1" with no separator such as a dash.
                           return std::string(std::get<0>(param.param)) + "Seed" +
                                  std::to_string(std::get<1>(param.param));
                         });

TEST_F(TwoDevices, APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed) {
  journeys::APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed(*this);
}

// The private-code answers that keep a player out, each said before any seat is taken: a code of
// no room, and a room whose stake the joiner's coins cannot cover.
TEST_F(TwoDevices, AWrongCodeAndAShortWalletAreRefusedBeforeAnySeatIsTaken) {
  {
    GameDevice first(*this, "a0", "register:ann@example.com:secret1:Ann;quit", 9);
    auto signedIn = first.WaitFor("signed_in", 30);
    ASSERT_TRUE(signedIn) << first.Dump();
    ASSERT_TRUE(server.store()
                    ->ApplyWalletChange(Str(*signedIn, "id"), "",
                                        [](const server::WalletState&) -> protocol::Result<server::WalletChange> {
                                          server::WalletChange c;
                                          c.deltas.push_back({18, "operator adjustment", "test"});
                                          return c;
                                        })
                    .ok());
    first.WaitFor("never", 5);
  }
  GameDevice a(*this, "a", "email:ann@example.com:secret1;private-create:Classic:5", 10);
  auto room = a.WaitFor("room", 60, [](const object& o) { return o.at("code").is_string(); });
  ASSERT_TRUE(room) << a.Dump();
  const std::string code = Str(*room, "code");

  const std::string wrong = code == "00000000" ? "11111111" : "00000000";
  GameDevice b(*this, "b", "register:bob@example.com:secret2:Bob;private-join:" + wrong, 11);
  auto notFound = b.WaitFor("error", 60);
  ASSERT_TRUE(notFound) << b.Dump();
  EXPECT_NE(Str(*notFound, "what").find("No room has this code"), std::string::npos) << b.Dump();

  GameDevice c(*this, "c", "register:cy@example.com:secret3:Cy;private-join:" + code, 12);
  auto shortWallet = c.WaitFor("error", 60);
  ASSERT_TRUE(shortWallet) << c.Dump();
  EXPECT_NE(Str(*shortWallet, "what").find("You need at least 5 coins to join this room"), std::string::npos)
      << c.Dump();
  std::string stakeLine;
  c.Within([&] { stakeLine = c.engine().Find("PrivateStakeText")->GetComponent<engine::Text>()->text; });
  EXPECT_EQ(stakeLine, "Stake: 5 coins (you have 2)");
  c.WaitFor("never", 5);
  // Nobody took a seat: the creator is still alone and waits for a friend.
  EXPECT_EQ(a.game().currentPlayersCount, 1) << a.Dump();
  EXPECT_FALSE(b.game().JoinedByID || c.game().JoinedByID) << "neither asked for a seat";
}

TEST_F(TwoDevices, APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins) {
  journeys::APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins(*this);
  if (HasFatalFailure()) return;
  // Back at the menu, the removed player's device says why, once.
  GameDevice& b = Game("b");
  EXPECT_NE(SeatLostText(b).find("removed from the match for not playing"), std::string::npos) << b.Dump();
  EXPECT_TRUE(b.game().seatLostNotice.empty()) << "the menu tells it once";
}

TEST_F(TwoDevices, AClientThatGoesAwayMidMatchIsKeptForTheGraceThenTakenOutAndTheOtherWins) {
  journeys::AKilledClientIsKeptForTheGraceThenTakenOutAndTheOtherWins(*this);
}

TEST_F(TwoDevices, ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces) {
  journeys::ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces(*this);
}

TEST_F(TwoDevices, AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat) {
  journeys::AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat(*this);
}

TEST_F(TwoDevices, PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain) {
  journeys::PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain(*this);
}

TEST_F(TwoDevices, ADeviceCutPastTheHoldEndsAtTheMenuToldItsPlaceAndItsStake) {
  GameDevice a(*this, "a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 11);
  GameDevice b(*this, "b", "guest;table:Quick:TwoPlayer:1;auto", 12);
  auto signedA = a.WaitFor("signed_in", 30);
  ASSERT_TRUE(signedA && a.WaitFor("match_start", 60) && b.WaitFor("match_start", 60)) << a.Dump() << b.Dump();
  a.WaitFor("never", 20);  // a few turns
  // Every time the connection dialog comes up on b, from hidden to shown.
  int dialogShown = 0;
  bool shownBefore = false;
  auto watch = [&] {
    b.Within([&] {
      auto* dialog = matchmaking::ConnectionLostController::Current();
      const bool shown = dialog && dialog->shown();
      if (shown && !shownBefore) ++dialogShown;
      shownBefore = shown;
    });
  };
  a.afterFrame = watch;
  b.afterFrame = watch;
  network.Cut("b");
  auto end = a.WaitFor("match_end", 600);
  ASSERT_TRUE(end) << a.Dump();
  EXPECT_EQ(First(*end), Str(*signedA, "id")) << "the match went on without b";
  b.WaitFor("never", 60);  // b's sign-in tries fail on meanwhile
  network.Restore("b");
  ASSERT_TRUE(b.WaitFor("scene", 120, [](const object& o) { return Str(o, "name") == "MenuScene"; })) << b.Dump();
  auto again = b.WaitFor("signed_in", 5);
  ASSERT_TRUE(again) << b.Dump();
  EXPECT_EQ(Coins(*again), 1) << "the stake stayed at the table";
  b.WaitFor("never", 5);
  EXPECT_EQ(SeatLostText(b), "The match went on without you: 2nd place, stake lost (1 coin).") << b.Dump();
  EXPECT_TRUE(b.game().seatLostNotice.empty()) << "the menu tells it once";
  EXPECT_EQ(dialogShown, 1) << "the connection dialog shows once; the retries go on quietly";
}

TEST_F(TwoDevices, APlayerWhoLeavesMidMatchForfeitsAndTheOtherWinsAtOnce) {
  GameDevice a(*this, "a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 9);
  GameDevice b(*this, "b", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 10);
  auto signedA = a.WaitFor("signed_in", 30);
  auto signedB = b.WaitFor("signed_in", 30);
  ASSERT_TRUE(signedA && signedB) << a.Dump() << b.Dump();
  ASSERT_TRUE(a.WaitFor("match_start", 60) && b.WaitFor("match_start", 60)) << a.Dump() << b.Dump();
  b.WaitFor("never", 20);  // a few turns
  // The board's leave control and "Leave" in its question, as the player taps them.
  a.Within([&] {
    auto* leave = a.engine().Find("LeaveButton");
    // A missing button also ends as a null dialog, so the one assertion below covers both cases.
    auto* dialog = leave ? leave->GetComponent<table::LeaveMatchDialog>() : nullptr;
    // A failed ASSERT returns from the lambda only, which is enough to keep a null dialog from
    // being used below.
    ASSERT_TRUE(dialog) << "no leave control on the board";
    ASSERT_TRUE(dialog->NeedsConfirmation()) << "leaving a running match asks first";
    dialog->Request();
    dialog->Confirm();
  });
  const int left = NowMs();
  auto end = b.WaitFor("match_end", 600);
  ASSERT_TRUE(end) << a.Dump() << b.Dump();
  // An upper bound, where the test of the vanished client has a lower one: a deliberate leave must
  // not go through the rejoin grace.
  EXPECT_LT(NowMs() - left, 5000) << "a player gone for good is not waited for";
  EXPECT_EQ(First(*end), Str(*signedB, "id"));
  auto profile = b.WaitFor("profile", 60);
  ASSERT_TRUE(profile) << b.Dump();
  EXPECT_EQ(Coins(*profile), 3) << "the server paid the one left at the table" << b.Dump();
}

}  // namespace
}  // namespace ludo::inprocess
