// Separate processes on loopback: a real ludo-server and real headless clients playing through
// their own screens. Every wait reads the clients' output lines with a deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "Processes.h"

namespace {

using boost::json::object;
using e2e::Client;
using e2e::Str;

constexpr double kSignIn = 30;
constexpr double kMatch = 420;  // a deadline, not a wait: a loaded machine (every journey side by side) may need it

int Coins(const object& o) { return static_cast<int>(o.at("coins").to_number<int64_t>()); }
std::string Places(const object& o) { return boost::json::serialize(o.at("places")); }

class OnlineMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server.emplace(dir);
  }
  /// The server again, its referee's clocks and bots' pauses `scale` times as fast as real time:
  /// a journey whose devices only auto-play runs its whole table at the clients' scale.
  void RunAt(double scale) { server.emplace(dir, 0, scale); }
  std::string dir;
  std::optional<e2e::Server> server;
};

// Auto-play on every device and bots on the server: the whole table at 16 times real time.
constexpr double kFast = 16.0;

TEST_F(OnlineMatch, TwoGuestsAtOneTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins) {
  const std::string plan = "guest;table:Quick:TwoPlayer:1;auto;leave;quit";
  // A also says something at the table, through its chat window.
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;chat:Well played;leave;quit");
  Client b(dir, "b", server->address(), plan);
  auto signedA = a.WaitFor("signed_in", kSignIn);
  auto signedB = b.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedA && signedB) << a.Dump() << b.Dump();
  EXPECT_EQ(Coins(*signedA), 2);  // a new guest
  auto startA = a.WaitFor("match_start", 60);
  auto startB = b.WaitFor("match_start", 60);
  ASSERT_TRUE(startA && startB) << a.Dump() << b.Dump();
  EXPECT_EQ(boost::json::serialize(startA->at("seats")), boost::json::serialize(startB->at("seats")));
  auto heard = b.WaitFor("chat", 60);
  ASSERT_TRUE(heard) << b.Dump();
  EXPECT_EQ(Str(*heard, "from"), Str(*signedA, "id"));
  EXPECT_EQ(Str(*heard, "text"), "Well played");
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  // The winner is first on both devices.
  auto firstOf = [](const object& end) { return std::string(end.at("places").as_array().at(0).as_string()); };
  EXPECT_EQ(firstOf(*endA), firstOf(*endB));
  // The stake of 1 was charged from both; the winner got 2: 3 and 1 as the server keeps them.
  auto profileA = a.WaitFor("profile", 60);
  auto profileB = b.WaitFor("profile", 60);
  ASSERT_TRUE(profileA && profileB);
  bool aWon = firstOf(*endA) == Str(*signedA, "id");
  EXPECT_EQ(Coins(*profileA), aWon ? 3 : 1);
  EXPECT_EQ(Coins(*profileB), aWon ? 1 : 3);
  EXPECT_EQ(a.process().Wait(std::chrono::seconds(30)), 0);
  EXPECT_EQ(b.process().Wait(std::chrono::seconds(30)), 0);
}

TEST_F(OnlineMatch, ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes) {
  RunAt(kFast);
  Client a(dir, "a", server->address(), "guest;table:Quick:FourPlayer:1;auto;leave;quit", kFast);
  auto start = a.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << a.Dump();
  int bots = 0;
  for (const auto& seat : start->at("seats").as_array()) bots += std::string(seat.as_string()).rfind("_BOT", 0) == 0;
  EXPECT_EQ(bots, 3);
  ASSERT_TRUE(a.WaitFor("match_end", kMatch)) << a.Dump();
}

// One seed a test, so that ctest plays the seeds side by side instead of one after the other.
class OnlineMatchSeed : public OnlineMatch, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(OnlineMatchSeed, TwoHumansAndTwoBotsEndWithTheSameBoard) {
  const uint64_t seed = GetParam();
  const std::string plan = "guest;table:Quick:FourPlayer:1;auto;leave;quit";
  RunAt(kFast);
  Client a(dir, "a", server->address(), plan, kFast, seed);
  Client b(dir, "b", server->address(), plan, kFast, seed * 7);
  auto startA = a.WaitFor("match_start", 60);
  auto startB = b.WaitFor("match_start", 60);
  ASSERT_TRUE(startA && startB) << a.Dump() << b.Dump();
  EXPECT_EQ(boost::json::serialize(startA->at("seats")), boost::json::serialize(startB->at("seats")));
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, OnlineMatchSeed, ::testing::Values(11u, 12u, 13u));

TEST_F(OnlineMatch, APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins) {
  // Every turn of the idle player lasts its whole clock: run time faster so the match ends soon.
  // After three of them the server takes the seat out; its device goes back to the menu.
  server.emplace(dir, 0, 10.0);
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 10.0, std::nullopt, 600);
  Client b(dir, "b", server->address(), "guest;table:Quick:TwoPlayer:1;idle", 10.0, std::nullopt, 600);
  auto signedA = a.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedA && b.WaitFor("match_start", 60)) << a.Dump() << b.Dump();
  auto endA = a.WaitFor("match_end", 600);
  ASSERT_TRUE(endA) << a.Dump() << b.Dump();
  EXPECT_EQ(std::string(endA->at("places").as_array().at(0).as_string()), Str(*signedA, "id"));
  EXPECT_TRUE(b.WaitFor("scene", 60, [](const object& o) { return Str(o, "name") == "MenuScene"; })) << b.Dump();
}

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

TEST_F(OnlineMatch, APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed) {
  Client a(dir, "a", server->address(), "register:ann@example.com:secret1:Ann;private-create:Quick:1;auto;leave;quit");
  auto room = a.WaitFor("room", 60, [](const object& o) { return o.at("code").is_string(); });
  ASSERT_TRUE(room) << a.Dump();
  const std::string code = Str(*room, "code");
  EXPECT_EQ(code.size(), 8u);
  Client b(dir, "b", server->address(),
           "register:bob@example.com:secret2:Bob;private-join:" + code + ";auto;leave;quit");
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
}

TEST_F(OnlineMatch, AKilledClientAwayPastTheGraceIsTakenOutAndTheOtherWins) {
  // The killed player's seat is kept for its grace (2 s, an eighth of that at this time scale),
  // then taken out as a departed player's.
  server.emplace(dir, 0, 8.0, std::vector<std::string>{"--rejoin-grace-seconds", "2"});
  const std::string plan = "guest;table:Quick:TwoPlayer:1;auto;leave;quit";
  // A also says something at the table, through its chat window.
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;chat:Well played;leave;quit");
  Client b(dir, "b", server->address(), plan);
  auto signedA = a.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedA);
  ASSERT_TRUE(a.WaitFor("match_start", 60) && b.WaitFor("match_start", 60)) << a.Dump() << b.Dump();
  b.process().Signal(SIGKILL);
  b.process().Wait(std::chrono::seconds(10));
  // The one left at the table takes the first place when the other is gone.
  auto end = a.WaitFor("match_end", 60);
  ASSERT_TRUE(end) << a.Dump();
  auto places = end->at("places").as_array();
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(std::string(places.at(0).as_string()), Str(*signedA, "id"));
}

TEST_F(OnlineMatch, ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces) {
  // b closes its own connection mid-match (no leave), signs in again by itself, is told its seat
  // is kept and goes straight back to the board, where its auto-play plays on.
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit");
  Client b(dir, "b", server->address(), "guest;table:Quick:TwoPlayer:1;auto;drop;leave;quit");
  auto startB = b.WaitFor("match_start", 60);
  ASSERT_TRUE(a.WaitFor("match_start", 60) && startB) << a.Dump() << b.Dump();
  auto dropped = b.WaitFor("dropped", 60);
  ASSERT_TRUE(dropped) << b.Dump();
  EXPECT_TRUE(dropped->at("inRoom").as_bool());
  ASSERT_TRUE(b.WaitFor("scene", kSignIn, [](const object& o) { return Str(o, "name") == "LoginSplash"; }));
  auto next = b.WaitFor("scene", kSignIn);
  ASSERT_TRUE(next) << b.Dump();
  EXPECT_EQ(Str(*next, "name"), "GameScene") << "straight back to the board, not the menu" << b.Dump();
  auto again = b.WaitFor("match_start", 60);
  ASSERT_TRUE(again) << b.Dump();
  EXPECT_EQ(boost::json::serialize(again->at("seats")), boost::json::serialize(startB->at("seats")));
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
  EXPECT_EQ(endA->at("places").as_array().size(), 2u) << "the returned seat takes its place";
}

TEST_F(OnlineMatch, AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat) {
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit");
  std::string seats;
  {
    Client b(dir, "b", server->address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit");
    auto start = b.WaitFor("match_start", 60);
    ASSERT_TRUE(a.WaitFor("match_start", 60) && start) << a.Dump() << b.Dump();
    seats = boost::json::serialize(start->at("seats"));
    b.process().Signal(SIGKILL);
    b.process().Wait(std::chrono::seconds(10));
  }
  // The remembered guest signs in at start; the plan only plays on once the board is back.
  Client b(dir, "b", server->address(), "auto;leave;quit");
  auto start = b.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << b.Dump();
  EXPECT_EQ(boost::json::serialize(start->at("seats")), seats);
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
}

TEST_F(OnlineMatch, APlayerWhoLeavesOnPurposeIsNotGivenTheSeatBack) {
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

TEST_F(OnlineMatch, AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee) {
  RunAt(kFast);
  Client a(dir, "a", server->address(), "guest;offline:2:1;auto;leave;quit", kFast);
  auto start = a.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << a.Dump();
  ASSERT_EQ(start->at("seats").as_array().size(), 2u);
  EXPECT_EQ(std::string(start->at("seats").as_array().at(1).as_string()), "_BOT0");
  auto end = a.WaitFor("match_end", kMatch);
  ASSERT_TRUE(end) << a.Dump();
  bool won = std::string(end->at("places").as_array().at(0).as_string()) != "_BOT0";
  auto profile = a.WaitFor("profile", 60);
  ASSERT_TRUE(profile);
  EXPECT_EQ(Coins(*profile), won ? 3 : 1);
}

TEST_F(OnlineMatch, PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain) {
  RunAt(kFast);
  Client a(dir, "a", server->address(), "guest;table:Quick:TwoPlayer:1;auto;again;auto;leave;quit", kFast);
  int coins = 2;
  std::string firstRoom;
  for (int match = 0; match < 2; ++match) {
    auto room = a.WaitFor("room", kSignIn);
    ASSERT_TRUE(room) << a.Dump();
    if (match == 0)
      firstRoom = Str(*room, "name");
    else
      EXPECT_NE(Str(*room, "name"), firstRoom) << "a new search, not the old room";
    auto start = a.WaitFor("match_start", 60);
    ASSERT_TRUE(start) << a.Dump();
    EXPECT_EQ(Str(*start, "mode"), "Quick") << match;
    EXPECT_EQ(Str(*start, "type"), "TwoPlayer") << match;
    auto end = a.WaitFor("match_end", kMatch);
    ASSERT_TRUE(end) << a.Dump();
    const std::string winner(end->at("places").as_array().at(0).as_string());
    coins += winner == "_BOT0" ? -1 : 1;  // the stake of 1 paid, twice it back for a win
  }
  auto profile = a.WaitFor("profile", 60);
  ASSERT_TRUE(profile) << a.Dump();
  EXPECT_EQ(Coins(*profile), coins);
}

TEST_F(OnlineMatch, ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount) {
  std::string first;
  {
    Client a(dir, "a", server->address(), "guest;quit");
    auto signedIn = a.WaitFor("signed_in", kSignIn);
    ASSERT_TRUE(signedIn) << a.Dump();
    first = Str(*signedIn, "id");
    ASSERT_EQ(a.process().Wait(std::chrono::seconds(30)), 0);
  }
  // The remembered kind signs in at start; the plan's guest step finds the menu already there.
  Client again(dir, "a", server->address(), "guest;quit");
  auto signedIn = again.WaitFor("signed_in", kSignIn);
  ASSERT_TRUE(signedIn) << again.Dump();
  EXPECT_EQ(Str(*signedIn, "id"), first);
  // The remembered kind is a plain preference; the guest's id is not (it is in the secure store).
  std::ifstream prefs(dir + "/a/prefs.txt");
  std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("LoggedType"), std::string::npos);
  EXPECT_EQ(text.find("unique_identifier"), std::string::npos);
}

TEST_F(OnlineMatch, StoppingTheServerReturnsToTheSignInSceneAndTheClientSignsInAgainByItself) {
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
