#include "tests/journeys/TableJourneys.h"

#include <gtest/gtest.h>

namespace ludo::journeys {
namespace {

// Deadlines in game seconds, never waited for when all goes well: a step of the plan (a sign-in,
// a match-up, the results), a whole match, and the exit after "quit".
constexpr double kStep = 240;
constexpr double kMatch = 7200;
constexpr double kQuit = 120;

std::string Str(const Line& o, const char* key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}
int Coins(const Line& o) { return static_cast<int>(o.at("coins").to_number<std::int64_t>()); }
std::string Seats(const Line& start) { return boost::json::serialize(start.at("seats")); }
std::string Places(const Line& end) { return boost::json::serialize(end.at("places")); }
std::string First(const Line& end) { return std::string(end.at("places").as_array().at(0).as_string()); }
int Bots(const Line& start) {
  int bots = 0;
  for (const auto& seat : start.at("seats").as_array()) bots += std::string(seat.as_string()).rfind("_BOT", 0) == 0;
  return bots;
}
LineTest Scene(const char* name) {
  return [name](const Line& o) { return Str(o, "name") == name; };
}

// Both devices play to the results and agree on the board and the places.
void BothEndAlike(JourneyDevice& a, JourneyDevice& b) {
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
}

}  // namespace

void TwoGuestsAtATwoSeatTablePlayToTheResultsAndAgreeOnPlacesBoardAndCoins(
    JourneyTable& table, const std::function<void(const Line&, const Line&)>& atStart) {
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;chat:Well played;leave;quit", 1);
  auto& b = table.Join("b", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 2);
  auto signedA = a.WaitFor("signed_in", kStep);
  auto signedB = b.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedA && signedB) << a.Dump() << b.Dump();
  EXPECT_NE(Str(*signedA, "id"), Str(*signedB, "id")) << "two devices, two accounts";
  EXPECT_EQ(Coins(*signedA), 2) << "a new guest";
  auto startA = a.WaitFor("match_start", kStep);
  auto startB = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(startA && startB) << a.Dump() << b.Dump();
  EXPECT_EQ(Seats(*startA), Seats(*startB));
  if (atStart) atStart(*signedA, *signedB);
  auto heard = b.WaitFor("chat", kStep);
  ASSERT_TRUE(heard) << b.Dump();
  EXPECT_EQ(Str(*heard, "from"), Str(*signedA, "id"));
  EXPECT_EQ(Str(*heard, "text"), "Well played");
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
  // The stake of 1 was charged from both; the winner got 2: 3 and 1 as the server keeps them.
  auto profileA = a.WaitFor("profile", kStep);
  auto profileB = b.WaitFor("profile", kStep);
  ASSERT_TRUE(profileA && profileB) << a.Dump() << b.Dump();
  const bool aWon = First(*endA) == Str(*signedA, "id");
  EXPECT_EQ(Coins(*profileA), aWon ? 3 : 1);
  EXPECT_EQ(Coins(*profileB), aWon ? 1 : 3);
  EXPECT_EQ(a.Exit(kQuit), 0) << a.Dump();
  EXPECT_EQ(b.Exit(kQuit), 0) << b.Dump();
}

void ALoneGuestAtAFourSeatTableGetsThreeBotsAndFinishes(JourneyTable& table) {
  auto& a = table.Join("a", "guest;table:Quick:FourPlayer:1;auto;leave;quit", 1);
  auto signedIn = a.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedIn) << a.Dump();
  EXPECT_EQ(Coins(*signedIn), 2) << "a new guest";
  auto start = a.WaitFor("match_start", kStep);
  ASSERT_TRUE(start) << a.Dump();
  EXPECT_EQ(Bots(*start), 3) << Seats(*start);
  auto end = a.WaitFor("match_end", kMatch);
  ASSERT_TRUE(end) << a.Dump();
  EXPECT_EQ(end->at("places").as_array().size(), 4u);
  EXPECT_TRUE(a.WaitFor("profile", kStep)) << a.Dump();
}

void TwoHumansAndTwoBotsEndWithTheSameBoardAndPlaces(JourneyTable& table, const std::string& mode, std::uint64_t seed) {
  const std::string plan = "guest;table:" + mode + ":FourPlayer:1;auto;leave;quit";
  auto& a = table.Join("a", plan, seed);
  auto& b = table.Join("b", plan, seed * 7);
  auto startA = a.WaitFor("match_start", kStep);
  auto startB = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(startA && startB) << a.Dump() << b.Dump();
  ASSERT_EQ(startA->at("seats").as_array().size(), 4u);
  EXPECT_EQ(Bots(*startA), 2) << Seats(*startA);
  EXPECT_EQ(Seats(*startA), Seats(*startB));
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
  EXPECT_EQ(endA->at("places").as_array().size(), 4u);
}

void APrivateRoomCreatedByOneIsJoinedByCodeByAnotherAndPlayed(JourneyTable& table) {
  auto& a = table.Join("a", "register:ann@example.com:secret1:Ann;private-create:Quick:1;auto;leave;quit", 3);
  auto room = a.WaitFor("room", kStep, [](const Line& o) { return o.at("code").is_string(); });
  ASSERT_TRUE(room) << a.Dump();
  const std::string code = Str(*room, "code");
  EXPECT_EQ(code.size(), 8u);
  auto& b = table.Join("b", "register:bob@example.com:secret2:Bob;private-join:" + code + ";auto;leave;quit", 4);
  // The joiner is shown the creator's stake beside its own coins before it asks for a seat.
  auto terms = b.WaitFor("private_terms", kStep);
  ASSERT_TRUE(terms) << b.Dump();
  EXPECT_EQ(Str(*terms, "stake"), "Stake: 1 coin (you have 2)");
  auto startA = a.WaitFor("match_start", kStep);
  auto startB = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(startA && startB) << a.Dump() << b.Dump();
  EXPECT_EQ(Bots(*startA), 0) << "a private room waits for its players: " << Seats(*startA);
  BothEndAlike(a, b);
}

void APlayerWhoNeverActsIsRemovedAfterThreeTurnsAndTheOtherWins(JourneyTable& table) {
  // b's turns are all played by its own device's clock: after three of them the server takes the
  // seat out, b's device goes back to the menu, and a plays on to the results.
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 5);
  auto& b = table.Join("b", "guest;table:Quick:TwoPlayer:1;idle", 6);
  auto signedA = a.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedA && b.WaitFor("match_start", kStep)) << a.Dump() << b.Dump();
  auto endA = a.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA) << a.Dump() << b.Dump();
  EXPECT_EQ(First(*endA), Str(*signedA, "id")) << a.Dump();
  ASSERT_TRUE(b.WaitFor("scene", kStep, Scene("MenuScene"))) << b.Dump();
  EXPECT_FALSE(b.WaitFor("match_end", 1)) << "the removed seat's board does not play on";
  auto profile = a.WaitFor("profile", kStep);
  ASSERT_TRUE(profile) << a.Dump();
  EXPECT_EQ(Coins(*profile), 3) << "the winner is paid; the removed seat's stake stayed at the table";
}

void AKilledClientIsKeptForTheGraceThenTakenOutAndTheOtherWins(JourneyTable& table) {
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 7);
  auto& b = table.Join("b", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 8);
  auto signedB = b.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedB) << b.Dump();
  ASSERT_TRUE(a.WaitFor("match_start", kStep) && b.WaitFor("match_start", kStep)) << a.Dump() << b.Dump();
  b.Pass(20);  // a few turns
  // Read before the kill: the server cannot begin the grace before the client is gone.
  const double gone = table.Now();
  table.Kill(a);
  auto end = b.WaitFor("match_end", table.RejoinGrace() + kStep);
  ASSERT_TRUE(end) << b.Dump();
  EXPECT_GE(table.Now() - gone, table.RejoinGrace())
      << "the seat is kept for its player until the grace is over" << b.Dump();
  EXPECT_EQ(First(*end), Str(*signedB, "id")) << "the one left at the table takes the first place";
  auto profile = b.WaitFor("profile", kStep);
  ASSERT_TRUE(profile) << b.Dump();
  EXPECT_EQ(Coins(*profile), 3) << "the server paid the one left at the table" << b.Dump();
}

void ACutPlayerComesBackToItsSeatAndBothEndWithTheSameBoardAndPlaces(JourneyTable& table) {
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 9);
  auto& b = table.Join("b", "guest;table:Quick:TwoPlayer:1;auto;drop;leave;quit", 10);
  auto startB = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(a.WaitFor("match_start", kStep) && startB) << a.Dump() << b.Dump();
  auto dropped = b.WaitFor("dropped", kStep);
  ASSERT_TRUE(dropped) << b.Dump();
  EXPECT_TRUE(dropped->at("inRoom").as_bool()) << "the drop came mid-match";
  ASSERT_TRUE(b.WaitFor("scene", kStep, Scene("LoginSplash"))) << b.Dump();
  auto next = b.WaitFor("scene", kStep);
  ASSERT_TRUE(next) << b.Dump();
  EXPECT_EQ(Str(*next, "name"), "GameScene") << "straight back to the board, not the menu" << b.Dump();
  auto again = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(again) << b.Dump();
  EXPECT_EQ(Seats(*again), Seats(*startB));
  auto endA = a.WaitFor("match_end", kMatch);
  auto endB = b.WaitFor("match_end", kMatch);
  ASSERT_TRUE(endA && endB) << a.Dump() << b.Dump();
  EXPECT_EQ(Str(*endA, "board"), Str(*endB, "board"));
  EXPECT_EQ(Places(*endA), Places(*endB));
  EXPECT_EQ(endA->at("places").as_array().size(), 2u) << "the returned seat takes its place";
}

void AKilledClientStartedAgainWithTheSameHomeComesBackToItsSeat(JourneyTable& table) {
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 11);
  auto& first = table.Join("b", "guest;table:Quick:TwoPlayer:1;auto;leave;quit", 12);
  auto start = first.WaitFor("match_start", kStep);
  ASSERT_TRUE(a.WaitFor("match_start", kStep) && start) << a.Dump() << first.Dump();
  table.Kill(first);
  // The remembered guest signs in at start; the plan only plays on once the board is back.
  auto& b = table.Join("b", "auto;leave;quit", 13);
  auto again = b.WaitFor("match_start", kStep);
  ASSERT_TRUE(again) << b.Dump();
  EXPECT_EQ(Seats(*again), Seats(*start));
  BothEndAlike(a, b);
}

void PlayAgainOnTheResultsLooksForTheSameTableAndStakeAgain(JourneyTable& table) {
  auto& a = table.Join("a", "guest;table:Quick:TwoPlayer:1;auto;again;auto;leave;quit", 14);
  int coins = 2;
  std::string firstRoom;
  for (int match = 0; match < 2; ++match) {
    auto room = a.WaitFor("room", kStep);
    ASSERT_TRUE(room) << a.Dump();
    if (match == 0)
      firstRoom = Str(*room, "name");
    else
      EXPECT_NE(Str(*room, "name"), firstRoom) << "a new search, not the old room";
    auto start = a.WaitFor("match_start", kStep);
    ASSERT_TRUE(start) << a.Dump();
    EXPECT_EQ(Str(*start, "mode"), "Quick") << match;
    EXPECT_EQ(Str(*start, "type"), "TwoPlayer") << match;
    auto end = a.WaitFor("match_end", kMatch);
    ASSERT_TRUE(end) << a.Dump();
    coins += First(*end) == "_BOT0" ? -1 : 1;  // the stake of 1 paid, twice it back for a win
  }
  auto profile = a.WaitFor("profile", kStep);
  ASSERT_TRUE(profile) << a.Dump();
  EXPECT_EQ(Coins(*profile), coins);
}

void AnOfflineTableAgainstABotIsPlayedToTheResultsAndChargesItsFee(JourneyTable& table) {
  auto& a = table.Join("a", "guest;offline:2:1;auto;leave;quit", 15);
  auto start = a.WaitFor("match_start", kStep);
  ASSERT_TRUE(start) << a.Dump();
  ASSERT_EQ(start->at("seats").as_array().size(), 2u);
  EXPECT_EQ(std::string(start->at("seats").as_array().at(1).as_string()), "_BOT0");
  auto end = a.WaitFor("match_end", kMatch);
  ASSERT_TRUE(end) << a.Dump();
  const bool won = First(*end) != "_BOT0";
  auto profile = a.WaitFor("profile", kStep);
  ASSERT_TRUE(profile) << a.Dump();
  EXPECT_EQ(Coins(*profile), won ? 3 : 1);
}

void ASecondRunWithTheSameHomeSignsInByItselfToTheSameAccount(JourneyTable& table) {
  auto& first = table.Join("a", "guest;quit", 16);
  auto signedIn = first.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedIn) << first.Dump();
  ASSERT_EQ(first.Exit(kQuit), 0) << first.Dump();
  table.Kill(first);
  // The remembered kind signs in at start; the plan's guest step finds the menu already there.
  auto& again = table.Join("a", "guest;quit", 17);
  auto signedAgain = again.WaitFor("signed_in", kStep);
  ASSERT_TRUE(signedAgain) << again.Dump();
  EXPECT_EQ(Str(*signedAgain, "id"), Str(*signedIn, "id"));
}

}  // namespace ludo::journeys
