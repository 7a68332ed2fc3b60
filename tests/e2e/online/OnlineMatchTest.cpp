// Separate processes on loopback: a real ludo-server and real headless clients playing through
// their own screens. Every wait reads the clients' output lines with a deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "ProcessTable.h"
#include "Processes.h"
#include "tests/journeys/TableJourneys.h"

namespace {

namespace journeys = ludo::journeys;
using boost::json::object;
using e2e::Client;
using e2e::ProcessTable;
using e2e::Str;

constexpr double kSignIn = 30;

class OnlineMatch : public ::testing::Test {
 protected:
  void SetUp() override { dir = e2e::TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  /// The server, its referee's clocks and bots' pauses `scale` times as fast as real time (the
  /// clients' default): a journey whose devices only auto-play runs its whole table at the clients' scale.
  void RunAt(double scale = 8.0) { server.emplace(dir, 0, scale); }
  /// The journeys' table: its own server and the devices' clients at `timeScale`, a vanished
  /// player's seat kept `rejoinGraceSeconds` (game time), a step of a plan limited to `stepTimeout` s.
  ProcessTable Table(double timeScale = 8.0, int rejoinGraceSeconds = 60, int stepTimeout = 420) {
    ProcessTable::Options options;
    options.timeScale = timeScale;
    options.rejoinGraceSeconds = rejoinGraceSeconds;
    options.stepTimeout = stepTimeout;
    return ProcessTable(dir, options);
  }
  std::string dir;
  std::optional<e2e::Server> server;
};

// Auto-play on every device and bots on the server: the whole table at 16 times real time.
constexpr double kFast = 16.0;

// The journeys both tiers play (tests/journeys), here by real processes over real sockets.

TEST_F(OnlineMatch, TwoGuestsAtOneTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins) {
  auto table = Table();
  journeys::TwoGuestsAtATwoSeatTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins(table);
}

TEST_F(OnlineMatch, ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes) {
  auto table = Table(kFast);
  journeys::ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes(table);
}

// One seed a test, so that ctest plays the seeds side by side instead of one after the other.
class OnlineMatchSeed : public OnlineMatch, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(OnlineMatchSeed, TwoHumansAndTwoBotsEndWithTheSameBoard) {
  auto table = Table(kFast);
  journeys::TwoHumansAndTwoBotsEndWithTheSameBoardAndPlaces(table, "Quick", GetParam());
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, OnlineMatchSeed, ::testing::Values(11u, 12u, 13u));

TEST_F(OnlineMatch, APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins) {
  // Every turn of the idle player lasts its whole clock: run time faster so the match ends soon.
  auto table = Table(10.0, 60, 600);
  journeys::APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins(table);
}

TEST_F(OnlineMatch, APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed) {
  auto table = Table();
  journeys::APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed(table);
}

TEST_F(OnlineMatch, AKilledClientAwayPastTheGraceIsTakenOutAndTheOtherWins) {
  // A short grace (2 game seconds, an eighth of that in real time) keeps the journey short.
  auto table = Table(8.0, 2);
  journeys::AKilledClientIsKeptForTheGraceThenTakenOutAndTheOtherWins(table);
}

TEST_F(OnlineMatch, ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces) {
  auto table = Table();
  journeys::ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces(table);
}

TEST_F(OnlineMatch, AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat) {
  auto table = Table();
  journeys::AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat(table);
}

TEST_F(OnlineMatch, PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain) {
  auto table = Table(kFast);
  journeys::PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain(table);
}

TEST_F(OnlineMatch, AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee) {
  auto table = Table(kFast);
  journeys::AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee(table);
}

TEST_F(OnlineMatch, ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount) {
  auto table = Table();
  journeys::ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount(table);
  if (HasFatalFailure()) return;
  // The remembered kind is a plain preference; the guest's id is not (it is in the secure store).
  std::ifstream prefs(table.dir() + "/a/prefs.txt");
  std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("LoggedType"), std::string::npos);
  EXPECT_EQ(text.find("unique_identifier"), std::string::npos);
}

// The journeys of the processes alone: signals, files and the command line.

TEST_F(OnlineMatch, ASeatStoppedMidMatchIsPlayedByTheServerAndTheOtherFinishes) {
  // A short turn clock on the server, and no keep-alive limit within the test: the stopped client
  // stays seated, silent, and only the referee's clock plays its turns.
  // (Idle seats are not removed here: the point is the server playing the silent one to the end.)
  // The silent seat's 6-s clock plays it every 0.375 s.
  constexpr double kScale = kFast;
  server.emplace(
      dir, 0, kScale,
      std::vector<std::string>{"--player-time-ms", "6000", "--idle-timeout-ms", "600000", "--idle-turns", "0"});
  const std::string plan = "guest;table:Quick:TwoPlayer:1;auto;leave;quit";
  Client a(dir, "a", server->address(), plan, kScale, std::nullopt, 620);
  Client b(dir, "b", server->address(), plan, kScale);
  ASSERT_TRUE(a.WaitFor("match_start", 60) && b.WaitFor("match_start", 60)) << a.Dump() << b.Dump();
  b.process().Signal(SIGSTOP);
  auto end = a.WaitFor("match_end", 600);
  b.process().Signal(SIGCONT);
  ASSERT_TRUE(end) << a.Dump();
  EXPECT_EQ(end->at("places").as_array().size(), 2u);
  // Hand-overs the server made for the silent seat reached the other device as its own events.
  std::ifstream log(dir + "/a.err");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Received event: 172 Sender ID: 0"), std::string::npos);
}

TEST_F(OnlineMatch, APlayerWhoLeavesOnPurposeIsNotGivenTheSeatBack) {
  RunAt();
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit");
  auto signedA = a.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedA) << a.Dump();
  {
    Client b(dir, "b", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave-match;quit");
    ASSERT_TRUE(b.WaitFor("left_match", 120)) << b.Dump();
    ASSERT_EQ(b.process().Wait(std::chrono::seconds(60)), 0) << b.Dump();
  }
  // The one left at the table takes the first place at once; the leaver's seat is gone for good.
  auto end = a.WaitFor("match_end", 60);
  ASSERT_TRUE(end) << a.Dump();
  EXPECT_EQ(std::string(end->at("places").as_array().at(0).as_string()), Str(*signedA, "id"));
  // Started again with the same home, the leaver lands in the menu.
  Client b(dir, "b", server->address(), "guest;quit");
  auto signedB = b.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedB) << b.Dump();
  for (const auto& line : b.process().lines()) EXPECT_EQ(line.find("GameScene"), std::string::npos) << line;
}

TEST_F(OnlineMatch, StoppingTheServerReturnsToTheSignInSceneAndTheClientSignsInAgainByItself) {
  RunAt();
  Client a(dir, "a", server->address(), "guest");
  auto first = a.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(first) << a.Dump();
  int port = server->port();
  server->Stop();
  ASSERT_TRUE(a.WaitFor("scene", 30, [](const object& o) { return Str(o, "name") == "LoginSplash"; })) << a.Dump();
  server.reset();
  server.emplace(dir, port);
  auto again = a.WaitFor("signed_in", 60);
  ASSERT_TRUE(again) << a.Dump();
  EXPECT_EQ(Str(*again, "id"), Str(*first, "id"));  // the remembered guest account
}

}  // namespace
