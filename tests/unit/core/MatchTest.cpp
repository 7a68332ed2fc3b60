// The rules core: the move rules, the turn's phases, captures, joints, the home and its locks,
// places, refusals, the bots' score and the board text.
#include <gtest/gtest.h>

#include "core/Match.h"

namespace core {
namespace {

// With four seats, seat s starts 13 ring squares after seat s-1: seat 0's path index p and seat
// 1's index p-13 are the same square. Ring squares 0, 8, 13, 21, 26, 34, 39, 47 are protected.
Match Make(int seats, Mode mode) {
  MatchSetup setup;
  setup.mode = mode;
  for (int i = 0; i < seats; ++i) setup.seats.push_back({"S" + std::to_string(i), false});
  setup.quarters = Match::DefaultQuarters(seats, false);
  auto created = Match::Create(setup);
  EXPECT_TRUE(created.ok()) << created.refusal().text;
  return created.value();
}

/// Rolls `value` for the seat whose turn it is; the roll must be accepted.
RollResult Roll(Match& m, int value) {
  auto r = m.ApplyRoll(m.TurnSeat(), value);
  EXPECT_TRUE(r.ok()) << r.refusal().text;
  return r.ok() ? r.value() : RollResult{};
}

TEST(MatchTest, MoveRulesForOnePawn) {
  struct Case {
    const char* name;
    Mode mode;
    int pos;
    int roll;
    bool homeOpen;
    bool may;
  };
  const std::vector<Case> cases = {
      {"base, five", Mode::Classic, -1, 5, false, false},
      {"base, six", Mode::Classic, -1, 6, false, true},
      {"exact count to the home", Mode::Classic, 53, 3, false, true},
      {"past the home", Mode::Classic, 53, 4, false, false},
      {"already home", Mode::Classic, 56, 1, false, false},
      {"Classic: stretch is open", Mode::Classic, 49, 6, false, true},
      {"Master: up to the stretch", Mode::Master, 49, 1, false, true},
      {"Master: stretch locked", Mode::Master, 49, 2, false, false},
      {"Master: stretch open after a capture", Mode::Master, 49, 2, true, true},
      {"Quick: stretch locked", Mode::Quick, 45, 6, false, false},
  };
  for (const Case& c : cases) {
    Match m = Make(2, c.mode);
    m.SetUpPawn(0, 0, c.pos);
    m.SetUpHomeOpen(0, c.homeOpen);
    EXPECT_EQ(m.CanMove(0, 0, c.roll), c.may) << c.name;
  }
}

TEST(MatchTest, JointsBlockAndMoveByHalfTheRoll) {
  Match m = Make(4, Mode::Master);
  m.SetUpPawn(0, 0, 10);
  m.SetUpPawn(0, 1, 10);
  m.SetUpJoint(0, 0, 1);
  EXPECT_FALSE(m.CanMove(0, 0, 5)) << "a joint takes even rolls only";
  EXPECT_TRUE(m.CanMove(0, 1, 6));
  // Seat 1's joint on ring 20 (its path index 7) blocks seat 0's single pawn, passing or landing.
  m.SetUpPawn(1, 0, 7);
  m.SetUpPawn(1, 1, 7);
  m.SetUpJoint(1, 0, 1);
  m.SetUpPawn(0, 2, 17);
  EXPECT_FALSE(m.CanMove(0, 2, 3)) << "land on a joint";
  EXPECT_FALSE(m.CanMove(0, 2, 5)) << "pass a joint";
  EXPECT_TRUE(m.CanMove(0, 2, 2));
  // A single pawn may not land on its own seat's joint either.
  m.SetUpPawn(0, 3, 7);
  EXPECT_FALSE(m.CanMove(0, 3, 3));
  // A joint at 17 walks 3 on a six, onto seat 1's joint: allowed.
  m.SetUpPawn(0, 2, -1);
  m.SetUpPawn(0, 0, 17);
  m.SetUpPawn(0, 1, 17);
  m.SetUpJoint(0, 0, 1);
  EXPECT_TRUE(m.CanMove(0, 0, 6)) << "a joint lands on another seat's joint";
  // From 18 a six would pass seat 1's joint: no joint passes a joint.
  m.SetUpPawn(0, 0, 18);
  m.SetUpPawn(0, 1, 18);
  m.SetUpJoint(0, 0, 1);
  EXPECT_FALSE(m.CanMove(0, 0, 6));
}

TEST(MatchTest, JointWithAThirdPawnOfItsSeatStillBlocksAndIsNotCapturedWhole) {
  // Seat 1's pawn 2 stands on ring 20 first; then its joint of pawns 0 and 1 arrives there, so the
  // square holds three of its pawns with a free pawn listed first.
  Match m = Make(4, Mode::Master);
  m.SetUpPawn(1, 2, 7);
  m.SetUpPawn(1, 0, 7);
  m.SetUpPawn(1, 1, 7);
  m.SetUpJoint(1, 0, 1);
  m.SetUpPawn(0, 0, 17);
  EXPECT_FALSE(m.CanMove(0, 0, 3)) << "a single pawn may not land on the joint";
  EXPECT_FALSE(m.CanMove(0, 0, 4)) << "nor pass it";
  m.SetUpTurn(0);
  Roll(m, 3);
  EXPECT_EQ(m.phase(), Phase::HandOver) << "nothing of seat 0 may move";
  const std::string before = m.BoardText();
  auto refused = m.ApplyMove(0, 0, 3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.refusal().reason, RefusalReason::WrongPhase);
  EXPECT_EQ(m.BoardText(), before);
  // Another seat's joint may still land there, and captures all three.
  m.SetUpPawn(0, 0, 17);
  m.SetUpPawn(0, 1, 17);
  m.SetUpJoint(0, 0, 1);
  m.SetUpTurn(0);
  Roll(m, 6);
  auto moved = m.ApplyMove(0, 1, 6);
  ASSERT_TRUE(moved.ok()) << moved.refusal().text;
  EXPECT_EQ(moved->captured.size(), 3);
  EXPECT_EQ(m.BoardText(), "0=S0:20,20,-1,-1|1=S1:-1,-1,-1,-1|2=S2:-1,-1,-1,-1|3=S3:-1,-1,-1,-1");
}

TEST(MatchTest, AJointBlocksWherePlayTakesItAndNoLongerOnceItIsGone) {
  // Seat 2's path index p lies on ring (26 + p) % 52: its 38 is seat 0's 12, its 40 seat 0's 14.
  Match m = Make(4, Mode::Master);
  m.SetUpPawn(0, 0, 10);
  m.SetUpPawn(0, 1, 12);
  m.SetUpPawn(2, 0, 36);
  m.SetUpTurn(0);
  Roll(m, 2);
  auto formed = m.ApplyMove(0, 0, 2);
  ASSERT_TRUE(formed.ok()) << formed.refusal().text;
  ASSERT_TRUE(formed->jointFormed);
  EXPECT_FALSE(m.CanMove(2, 0, 3)) << "passing the joint a move formed";
  EXPECT_TRUE(m.CanMove(2, 0, 1));
  m.SetUpTurn(0);
  Roll(m, 4);
  ASSERT_TRUE(m.ApplyMove(0, 0, 4).ok()) << "the joint walks two, to seat 0's 14";
  EXPECT_TRUE(m.CanMove(2, 0, 3)) << "the square the joint left blocks no more";
  EXPECT_FALSE(m.CanMove(2, 0, 4)) << "landing where it went";
  EXPECT_FALSE(m.CanMove(2, 0, 5)) << "passing where it went";
  ASSERT_TRUE(m.ApplyRemove(0, 1).ok());
  EXPECT_TRUE(m.CanMove(2, 0, 5)) << "a joint sent home blocks nothing";
}

TEST(MatchTest, ClassicPairsAreNeitherBlockadesNorCapturable) {
  Match m = Make(4, Mode::Classic);
  m.SetUpPawn(1, 0, 7);
  m.SetUpPawn(1, 1, 7);
  m.SetUpPawn(0, 0, 17);
  EXPECT_TRUE(m.CanMove(0, 0, 5)) << "passes the pair";
  m.SetUpTurn(0);
  Roll(m, 3);
  auto moved = m.ApplyMove(0, 0, 3);
  ASSERT_TRUE(moved.ok());
  EXPECT_TRUE(moved->captured.empty());
  EXPECT_FALSE(moved->jointFormed);
  EXPECT_EQ(m.phase(), Phase::HandOver);
  EXPECT_EQ(m.PawnsAt(0, 20).size(), 3);
}

TEST(MatchTest, CapturesFormedJointsAndTheHome) {
  Match m = Make(4, Mode::Master);
  // A single opposing pawn is captured: another roll, and the home stretch opens.
  m.SetUpPawn(1, 0, 7);
  m.SetUpPawn(0, 0, 17);
  m.SetUpTurn(0);
  Roll(m, 3);
  auto capture = m.ApplyMove(0, 0, 3);
  ASSERT_TRUE(capture.ok());
  ASSERT_EQ(capture->captured.size(), 1);
  EXPECT_EQ(capture->captured[0], (PawnRef{1, 0}));
  EXPECT_EQ(capture->capturedFrom[0], 7);
  EXPECT_TRUE(capture->homeUnlocked);
  EXPECT_TRUE(m.CanEnterHome(0));
  EXPECT_TRUE(capture->rollAgain);
  EXPECT_EQ(m.phase(), Phase::Roll);
  EXPECT_EQ(m.Position(1, 0), -1);
  // Landing on an own pawn forms a joint with the mover as its main pawn.
  m.SetUpPawn(0, 0, 16);
  m.SetUpPawn(0, 1, 18);
  Roll(m, 2);
  auto joint = m.ApplyMove(0, 0, 2);
  ASSERT_TRUE(joint.ok());
  EXPECT_TRUE(joint->jointFormed);
  EXPECT_EQ(joint->jointWith, (PawnRef{0, 1}));
  EXPECT_TRUE(m.IsJointMain(0, 0));
  EXPECT_EQ(m.JointPartner(0, 1), 0);
  // The joint stops on the star at 21 (a six walks 3 from 18) and dissolves.
  m.SetUpTurn(0);
  Roll(m, 6);
  auto star = m.ApplyMove(0, 1, 6);
  ASSERT_TRUE(star.ok());
  EXPECT_TRUE(star->jointBroken);
  EXPECT_EQ(star->to, 21);
  EXPECT_EQ(m.JointPartner(0, 0), -1);
  EXPECT_TRUE(star->rollAgain) << "the six";
  // A pawn home that is not the last gives another roll.
  m.SetUpPawn(0, 2, 53);
  Roll(m, 3);
  auto home = m.ApplyMove(0, 2, 3);
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(home->homeArrivals, 1);
  EXPECT_FALSE(home->seatFinished);
  EXPECT_TRUE(home->rollAgain);
  EXPECT_EQ(m.FinishedPawns(0), 1);
}

TEST(MatchTest, RuleOfSixes) {
  Match m = Make(2, Mode::Classic);
  m.SetUpPawn(0, 0, 5);
  Roll(m, 6);
  ASSERT_TRUE(m.ApplyMove(0, 0, 6).ok());
  EXPECT_EQ(m.phase(), Phase::Roll);
  Roll(m, 6);
  ASSERT_TRUE(m.ApplyMove(0, 0, 6).ok());
  auto third = Roll(m, 6);
  EXPECT_TRUE(third.forfeited);
  EXPECT_EQ(third.movable.count, 0);
  EXPECT_EQ(m.phase(), Phase::HandOver);
  ASSERT_TRUE(m.ApplyHandOver(0).ok());
  EXPECT_EQ(m.TurnSeat(), 1);
  EXPECT_EQ(m.SixesInRow(), 0);
  // A six with no movable pawn ends the turn without another roll.
  Match n = Make(2, Mode::Classic);
  n.SetUpPawn(0, 0, 53);
  for (int p = 1; p < 4; ++p) n.SetUpPawn(0, p, 56);
  auto six = Roll(n, 6);
  EXPECT_TRUE(six.turnOver);
  EXPECT_EQ(n.phase(), Phase::HandOver);
}

TEST(MatchTest, RefusedActionsSayWhyAndChangeNothing) {
  Match m = Make(2, Mode::Classic);
  m.SetUpPawn(0, 0, 5);
  m.SetUpPawn(0, 1, 9);
  const std::string board = m.BoardText();
  struct Case {
    const char* name;
    RefusalReason reason;
    Refusal refusal;
  };
  auto refusalOf = [](const auto& outcome) { return outcome.ok() ? Refusal{} : outcome.refusal(); };
  std::vector<Case> cases = {
      {"roll out of turn", RefusalReason::NotYourTurn, refusalOf(m.ApplyRoll(1, 4))},
      {"roll of seven", RefusalReason::BadValue, refusalOf(m.ApplyRoll(0, 7))},
      {"no such seat", RefusalReason::NoSuchSeat, refusalOf(m.ApplyRoll(5, 4))},
      {"move before rolling", RefusalReason::WrongPhase, refusalOf(m.ApplyMove(0, 0, 4))},
      {"hand over before rolling", RefusalReason::WrongPhase, refusalOf(m.ApplyHandOver(0))},
      {"finish with no pawn home", RefusalReason::NotFinished, refusalOf(m.ApplyFinish(0))},
  };
  Roll(m, 4);
  cases.push_back({"roll twice", RefusalReason::WrongPhase, refusalOf(m.ApplyRoll(0, 4))});
  cases.push_back({"move another seat's pawn", RefusalReason::NotYourTurn, refusalOf(m.ApplyMove(1, 0, 4))});
  cases.push_back({"move with another value", RefusalReason::BadValue, refusalOf(m.ApplyMove(0, 0, 6))});
  cases.push_back({"move a pawn in base", RefusalReason::IllegalMove, refusalOf(m.ApplyMove(0, 2, 4))});
  cases.push_back({"pawn 4", RefusalReason::NoSuchPawn, refusalOf(m.ApplyMove(0, 4, 4))});
  cases.push_back({"hand over before moving", RefusalReason::WrongPhase, refusalOf(m.ApplyHandOver(0))});
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal.reason, c.reason) << c.name << ": " << c.refusal.text;
    EXPECT_FALSE(c.refusal.text.empty()) << c.name;
  }
  EXPECT_EQ(m.BoardText(), board);
  EXPECT_EQ(m.phase(), Phase::Choose);
  ASSERT_TRUE(m.ApplyMove(0, 0, 4).ok());
  auto twice = m.ApplyMove(0, 1, 4);
  ASSERT_FALSE(twice.ok()) << "one move a roll";
  EXPECT_EQ(twice.refusal().reason, RefusalReason::WrongPhase);
}

TEST(MatchTest, FinishesPlacesHandOversAndDepartures) {
  // Quick: the first pawn home finishes the seat.
  Match m = Make(3, Mode::Quick);
  m.SetUpHomeOpen(0, true);
  m.SetUpPawn(0, 0, 54);
  Roll(m, 2);
  auto home = m.ApplyMove(0, 0, 2);
  ASSERT_TRUE(home.ok());
  EXPECT_TRUE(home->seatFinished);
  EXPECT_EQ(m.phase(), Phase::Finish);
  EXPECT_EQ(m.ApplyHandOver(0).refusal().reason, RefusalReason::WrongPhase) << "the finish first";
  EXPECT_EQ(m.ApplyFinish(1).refusal().reason, RefusalReason::NotFinished);
  auto placed = m.ApplyFinish(0);
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(placed->place, 1);
  EXPECT_EQ(m.ApplyFinish(0).refusal().reason, RefusalReason::NotPlaying) << "a seat holds one place";
  auto next = m.ApplyHandOver(0);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->to, 1);
  // Seat 1 leaves on its turn: its pawns go home and the turn passes to seat 2; seat 0, placed, is
  // skipped from then on.
  m.SetUpPawn(1, 3, 12);
  auto left = m.ApplyLeave(1);
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(left->sentHome.size(), 1);
  EXPECT_EQ(m.Position(1, 3), -1);
  EXPECT_TRUE(left->matchOver) << "only seat 2 plays on";
  EXPECT_TRUE(m.Over());
  EXPECT_EQ(m.ApplyRoll(2, 3).refusal().reason, RefusalReason::MatchOver);
  // The last seat playing may still be placed.
  auto last = m.ApplyFinish(2);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->place, 2);
  EXPECT_EQ(m.Places(), (std::vector<int>{0, 2}));
}

TEST(MatchTest, HandOverSkipsSeatsThatNoLongerPlay) {
  Match m = Make(4, Mode::Classic);
  ASSERT_TRUE(m.ApplyLeave(1).ok());
  Roll(m, 1);
  auto next = m.ApplyHandOver(0);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->to, 2);
  EXPECT_EQ(m.ApplyLeave(1).refusal().reason, RefusalReason::NotPlaying);
}

TEST(MatchTest, StalledLocksOpenForEverySeat) {
  // Two-seat Quick: each seat's only pawns left wait before their locked home stretch, and nothing
  // can capture any more.
  Match m = Make(2, Mode::Quick);
  for (int p = 0; p < 4; ++p) {
    m.SetUpPawn(0, p, 50);
    m.SetUpPawn(1, p, 50);
  }
  auto r = Roll(m, 3);
  EXPECT_TRUE(r.locksOpened);
  EXPECT_TRUE(m.CanEnterHome(0));
  EXPECT_TRUE(m.CanEnterHome(1));
  // With a pawn that can still move somewhere, nothing opens.
  Match n = Make(2, Mode::Quick);
  for (int p = 0; p < 3; ++p) n.SetUpPawn(0, p, 50);
  n.SetUpPawn(0, 3, -1);
  n.SetUpPawn(1, 0, 40);
  EXPECT_FALSE(Roll(n, 3).locksOpened);
}

TEST(MatchTest, BotScoresAndChoice) {
  Match m = Make(4, Mode::Classic);
  struct Case {
    const char* name;
    int pos;
    int roll;
    int score;
  };
  m.SetUpPawn(0, 1, 24);  // own pawn at 24
  m.SetUpPawn(1, 0, 17);  // seat 1's pawn on ring 30
  const std::vector<Case> cases = {
      {"base, six", -1, 6, 300},        {"base, five", -1, 5, 0},
      {"onto the home", 52, 4, 1000},   {"onto the star", 19, 2, 400},
      {"onto an own pawn", 22, 2, 700}, {"onto an opponent", 27, 3, 500},
      {"off the star", 21, 2, -100},    {"plain", 2, 3, 0},
  };
  for (const Case& c : cases) {
    m.SetUpPawn(0, 0, c.pos);
    EXPECT_EQ(m.MoveScore(0, 0, c.roll), c.score) << c.name;
  }
  // Ties go to the earlier pawn; the best score wins.
  Match b = Make(2, Mode::Classic);
  b.SetUpPawn(0, 0, 2);
  b.SetUpPawn(0, 1, 3);
  b.SetUpPawn(0, 2, 14);
  EXPECT_EQ(b.BestPawn(0, 3), 0);
  b.SetUpPawn(0, 3, 6);  // 6 + 2 = the star at 8
  EXPECT_EQ(b.BestPawn(0, 2), 3);
  Roll(b, 2);
  EXPECT_EQ(b.BotPawn(), 3);
  // Quick after a capture: every pawn on the board scores 500, so the first movable one moves.
  Match q = Make(2, Mode::Quick);
  q.SetUpHomeOpen(0, true);
  q.SetUpPawn(0, 0, 30);
  q.SetUpPawn(0, 1, 6);
  EXPECT_EQ(q.MoveScore(0, 1, 2), 500);
  EXPECT_EQ(q.BestPawn(0, 2), 0);
}

TEST(MatchTest, SetUpIsCheckedAndBoardTextIsCanonical) {
  MatchSetup bad;
  bad.seats = {{"A", false}, {"B", false}};
  bad.quarters = {1, 1};
  auto refused = Match::Create(bad);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.refusal().reason, RefusalReason::BadSetup);
  bad.quarters = {};
  bad.firstSeat = 2;
  EXPECT_FALSE(Match::Create(bad).ok());
  bad.firstSeat = 0;
  for (std::size_t n : {0, 1, 5}) {
    bad.seats.assign(n, {"A", false});
    auto wrong = Match::Create(bad);
    ASSERT_FALSE(wrong.ok()) << n << " seats";
    EXPECT_NE(wrong.refusal().text.find("2 to 4 seats"), std::string::npos) << wrong.refusal().text;
  }

  MatchSetup setup;
  setup.seats = {{"A1B2", false}, {"_BOT1", true}};
  setup.firstSeat = 1;
  auto m = Match::Create(setup);
  ASSERT_TRUE(m.ok());
  m.value().SetUpPawn(0, 2, 5);
  m.value().SetUpPawn(0, 3, 56);
  EXPECT_EQ(m.value().BoardText(), "0=A1B2:-1,-1,5,56|1=_BOT1:-1,-1,-1,-1");
  EXPECT_EQ(m.value().TurnSeat(), 1);
  EXPECT_EQ(m.value().SeatOf("_BOT1"), 1);
  // Two seats sit diagonally: seat 1's start square is seat 0's index 26.
  m.value().SetUpPawn(1, 0, 0);
  EXPECT_EQ(m.value().PawnsAt(0, 26).size(), 1);
}

}  // namespace
}  // namespace core
