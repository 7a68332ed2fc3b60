/*
 * Plays single moves on a real match and checks where pawns may go, what they capture, how moves
 * are scored and when the turn passes. Most tests place pawns directly, set a roll, start a move
 * and then advance the virtual clock, because captures and joints take effect only when a walk
 * arrives. Positions are indices along a seat's own path, with -1 for the base. Squares shared by
 * two seats are the same object under different indices, so tests translate between seats by
 * comparing pointers.
 */
#include <gtest/gtest.h>

#include "../scenes/MatchFixture.h"
#include "rules/GameDiceController.h"

using state::MyGameMode;
using testing_support::Match;

namespace {
// Path indices run from 0 to L - 1, the home. L - 7 is the last ring square and L - 6 the first of
// the home stretch.
constexpr int L = rules::BoardLayout::kPathLength;
}

TEST(PawnRulesTest, MovementLimitsOfASinglePawn) {
  struct Case {
    MyGameMode mode;
    int position;
    int roll;
    bool captured;
    bool canMove;
  };
  const Case cases[] = {
      {MyGameMode::Classic, -1, 5, false, false},  // base needs a six
      {MyGameMode::Classic, -1, 6, false, true},
      {MyGameMode::Classic, L - 4, 3, false, true},   // exact count reaches the home (index L-1)
      {MyGameMode::Classic, L - 4, 4, false, false},  // past the home
      {MyGameMode::Classic, L - 1, 1, false, false},  // home pawns stay
      {MyGameMode::Classic, L - 8, 6, false, true},   // the home stretch is open in Classic
      {MyGameMode::Master, L - 8, 1, false, true},    // the last ring square is still fine
      {MyGameMode::Master, L - 8, 2, false, false},   // the home stretch needs a capture first
      {MyGameMode::Quick, L - 8, 2, false, false},
      {MyGameMode::Quick, L - 8, 2, true, true},
  };
  for (const auto& c : cases) {
    Match m(2, c.mode);
    auto* pawn = m.Pawn(0, 0);
    m.Place(pawn, c.position);
    // The flag stands for an earlier capture. It decides the Quick pair of cases below the same
    // position and roll, while Classic enters the stretch with it false.
    m.ludo->Rules()->SetUpHomeOpen(0, c.captured);
    EXPECT_EQ(pawn->CheckIfCanMove(c.roll), c.canMove)
        << "mode " << static_cast<int>(c.mode) << " at " << c.position << " roll " << c.roll;
  }
}

TEST(PawnRulesTest, JointsBlockInMaster) {
  Match m(2, MyGameMode::Master);
  m.clock.Advance(0.2);  // the first turn has been given
  auto* a = m.Pawn(0, 0);
  auto* b = m.Pawn(0, 1);
  auto* c = m.Pawn(0, 2);
  auto* enemy = m.Pawn(1, 0);
  // A joint of the local seat on its path index 10 (unprotected), formed by an arrival.
  m.Place(a, 10);
  m.Place(b, 9);
  m.RolledFor(0, 1);
  b->MakeMovePC();
  m.clock.Advance(0.5);
  // The link is one-sided: the pawn already on the square points to the newcomer, and the newcomer
  // carries the flag.
  ASSERT_EQ(a->pawnInJoint, b);
  ASSERT_TRUE(b->mainInJoint);
  EXPECT_FALSE(a->CheckIfCanMove(5)) << "a joint moves only on even rolls";
  EXPECT_TRUE(a->CheckIfCanMove(6));
  // From 7, a three lands on the joint at 10 and a five would end at 12, beyond it.
  m.Place(c, 7);
  EXPECT_FALSE(c->CheckIfCanMove(3)) << "a single pawn may not land on its own joint";
  EXPECT_FALSE(c->CheckIfCanMove(5)) << "nor pass it";
  // The opponent: a single pawn may neither pass nor land on the joint; a joint of its own may
  // land on it (capturing both) but not pass it.
  auto* e1 = m.Pawn(1, 0);
  auto* e2 = m.Pawn(1, 1);
  // Index 10 belongs to seat 0's path, so the opponent's index for that square has to be searched
  // for.
  int jointIndex = -1;
  for (int i = 0; i < L; ++i)
    if (e1->path[i] == a->path[10]) jointIndex = i;
  // Four squares of room are needed because e2 is placed at jointIndex - 4 below.
  ASSERT_GE(jointIndex, 4);
  m.Place(e1, jointIndex - 2);
  EXPECT_FALSE(e1->CheckIfCanMove(2));
  EXPECT_FALSE(e1->CheckIfCanMove(4));
  m.Place(e1, jointIndex - 3);  // unprotected squares, so the arrival forms a joint
  m.Place(e2, jointIndex - 4);
  m.RolledFor(1, 1);
  e2->MakeMovePC();
  m.clock.Advance(0.5);
  ASSERT_NE(e1->pawnInJoint, nullptr);
  // A joint advances half the roll, so a six carries it three squares, from jointIndex - 3 exactly
  // onto the other joint.
  EXPECT_TRUE(e1->CheckIfCanMove(6)) << "a joint may land on another seat's joint";
  (void)enemy;
}

TEST(PawnRulesTest, CaptureSendsHomeUnlocksHomeAndGivesAnotherRoll) {
  Match m(2, MyGameMode::Quick);
  m.clock.Advance(0.2);
  auto* mine = m.Pawn(0, 0);
  auto* theirs = m.Pawn(1, 0);
  // Find the opponent's path index of my path square 5 (unprotected).
  auto* target = mine->path[5];
  int theirIndex = -1;
  for (int i = 0; i < L; ++i)
    if (theirs->path[i] == target) theirIndex = i;
  ASSERT_GE(theirIndex, 0);
  ASSERT_FALSE(target->isProtectedPlace);
  m.Place(theirs, theirIndex);
  m.Place(mine, 2);
  m.RolledFor(0, 3);
  // Cleared first so that the extra roll seen afterwards comes from the capture, since a three
  // earns none by itself.
  m.ludo->nextShotPossible = false;
  mine->MakeMove();
  // The capture happens at the end of the walk, so the clock must run before the results are read.
  m.clock.Advance(0.6);
  EXPECT_EQ(theirs->currentPosition, -1);
  EXPECT_TRUE(m.gm().playerObjects[0]->canEnterHome);
  EXPECT_TRUE(m.ludo->nextShotPossible);
  EXPECT_FALSE(m.gm().playerObjects[0]->homeLockObjects->activeSelf());
  EXPECT_EQ(m.Played("capture"), 1);
}

TEST(PawnRulesTest, PairsAndProtectedSquaresAreSafeInClassic) {
  Match m(2, MyGameMode::Classic);
  m.clock.Advance(0.2);
  auto* mine = m.Pawn(0, 0);
  auto* t1 = m.Pawn(1, 0);
  auto* t2 = m.Pawn(1, 1);
  auto* t3 = m.Pawn(1, 2);
  // Gives -1 when the square is not on that pawn's path. Placing a pawn there would leave it in
  // the base, and the later checks for a position of at least 0 would fail.
  auto indexOn = [&](rules::LudoPawnController* p, rules::LudoPathObjectController* sq) {
    for (int i = 0; i < L; ++i)
      if (p->path[i] == sq) return i;
    return -1;
  };
  m.Place(t1, indexOn(t1, mine->path[5]));
  // Two pawns of one seat now share an unprotected square, so only their being a pair can save
  // them.
  m.Place(t2, indexOn(t2, mine->path[5]));
  m.Place(t3, indexOn(t3, mine->path[8]));  // a star square
  ASSERT_TRUE(mine->path[8]->isProtectedPlace);
  m.Place(mine, 2);
  m.RolledFor(0, 3);
  mine->MakeMove();
  m.clock.Advance(0.6);
  EXPECT_EQ(mine->currentPosition, 5);
  EXPECT_GE(t1->currentPosition, 0);
  EXPECT_GE(t2->currentPosition, 0);
  m.RolledFor(0, 3);
  mine->MakeMove();
  m.clock.Advance(0.6);
  EXPECT_EQ(mine->currentPosition, 8);
  EXPECT_GE(t3->currentPosition, 0) << "nothing is captured on a star";
  EXPECT_EQ(m.Played("capture"), 0);
}

TEST(PawnRulesTest, MoveScores) {
  Match m(2, MyGameMode::Classic);
  auto* p = m.Pawn(0, 0);
  auto* own = m.Pawn(0, 1);
  auto* foe = m.Pawn(1, 0);
  auto indexOn = [&](rules::LudoPawnController* pawn, rules::LudoPathObjectController* sq) {
    for (int i = 0; i < L; ++i)
      if (pawn->path[i] == sq) return i;
    return -1;
  };
  m.TurnTo(0);
  // A six that leaves the base scores 300, while a five cannot move the pawn and scores 0.
  EXPECT_EQ(p->GetMoveScore(6), 300);
  EXPECT_EQ(p->GetMoveScore(5), 0);
  m.Place(p, L - 4);
  EXPECT_EQ(p->GetMoveScore(3), 1000);
  m.Place(p, 5);
  EXPECT_EQ(p->GetMoveScore(3), 400);  // onto the star at 8
  m.Place(own, 10);
  // 5 + 5 reaches the square of the seat's own pawn at 10, which scores above the capture tested
  // next.
  EXPECT_EQ(p->GetMoveScore(5), 700);
  // Back to the base, so that square 10 holds only the opponent when the capture is scored.
  m.Place(own, -1);
  m.Place(foe, indexOn(foe, p->path[10]));
  EXPECT_EQ(p->GetMoveScore(5), 500);
  m.Place(p, 8);
  EXPECT_EQ(p->GetMoveScore(1), -100);  // leaving safety
  // From 15 to 16 there is no star, partner or opponent, which gives the neutral score.
  m.Place(p, 15);
  EXPECT_EQ(p->GetMoveScore(1), 0);
}

TEST(PawnRulesTest, BotTakesTheFirstPawnAmongEqualScores) {
  Match m(2, MyGameMode::Classic);
  const int bot = 1;
  ASSERT_TRUE(m.gm().playerObjects[bot]->isBot);
  m.clock.Advance(0.2);  // the first turn has been given
  auto* first = m.Pawn(bot, 1);
  auto* second = m.Pawn(bot, 3);
  m.Place(first, 15);
  m.Place(second, 20);
  // The turn decides whose pawns are highlighted: the next call passes 1 as its first argument
  // here for the bot and elsewhere for the local seat.
  m.TurnTo(bot);
  m.ludo->HighlightPawnsToMove(1, 2);  // both score 0
  m.clock.Advance(3.0);
  EXPECT_EQ(first->currentPosition, 17);
  EXPECT_EQ(second->currentPosition, 20);
}

TEST(PawnRulesTest, ThirdSixForfeitsTheTurn) {
  Match m(2, MyGameMode::Classic);
  m.clock.Advance(0.2);  // the first turn is the local player's
  ASSERT_EQ(m.table->currentPlayerIndex, 0);
  // Two sixes are played out in full, since the count must build up over consecutive rolls of one
  // turn.
  for (int six = 0; six < 2; ++six) {
    m.ludo->HighlightPawnsToMove(1, 6);
    ASSERT_FALSE(m.ludo->botPawns.empty());
    m.ludo->botPawns[0]->MakeMove();
    m.clock.Advance(0.5);
    ASSERT_TRUE(m.ludo->nextShotPossible) << "a six rolls again";
  }
  m.ludo->HighlightPawnsToMove(1, 6);
  EXPECT_TRUE(m.ludo->botPawns.empty());
  EXPECT_FALSE(m.ludo->nextShotPossible);
  // At 0.9 s the turn has not moved yet; the further 0.2 s crosses the one-second delay.
  m.clock.Advance(0.9);
  EXPECT_EQ(m.table->currentPlayerIndex, 0);
  m.clock.Advance(0.2);
  EXPECT_EQ(m.table->currentPlayerIndex, 1) << "the turn passes 1.0 s later";
}

TEST(PawnRulesTest, SingleMovablePawnMovesWithoutATap) {
  Match m(2, MyGameMode::Classic);
  m.clock.Advance(0.2);
  auto* pawn = m.Pawn(0, 2);
  m.Place(pawn, 4);
  m.ludo->HighlightPawnsToMove(1, 3);
  // Read without advancing the clock, because the position changes as the walk begins. The other
  // three pawns are in the base, where a three cannot move them.
  EXPECT_EQ(pawn->currentPosition, 7);
  EXPECT_TRUE(m.gm().diceShot);
}

TEST(PawnRulesTest, AMoveTheRulesRefuseIsDropped) {
  Match m(2, MyGameMode::Classic);
  m.clock.Advance(0.2);
  auto* pawn = m.Pawn(1, 0);
  m.Place(pawn, 10);
  m.RolledFor(1, 4);
  const std::string board = m.ludo->Rules()->BoardText();
  m.Pawn(1, 1)->MakeMovePC();  // in its base: a four does not bring it out
  m.Pawn(0, 0)->MakeMovePC();  // another seat's pawn
  m.clock.Advance(1.0);
  EXPECT_EQ(m.Pawn(1, 1)->currentPosition, -1);
  EXPECT_EQ(m.ludo->Rules()->BoardText(), board);
  // The refused attempts did not use up the roll: the same four still takes this pawn from 10 to
  // 14.
  pawn->MakeMovePC();
  EXPECT_EQ(pawn->currentPosition, 14);
  pawn->MakeMovePC();
  EXPECT_EQ(pawn->currentPosition, 14) << "one move a roll";
}

TEST(PawnRulesTest, MalformedOrForeignEventsAreDropped) {
  Match m(2, MyGameMode::Classic);
  // Sender 2 is the actor of seat 1, so a roll naming seat 1 is accepted from 2 and refused from
  // 1.
  m.realtime.players = {{1, "LOCAL"}, {2, "_BOT0"}};
  auto* die = m.gm().playerObjects[1]->dice->GetComponent<rules::GameDiceController>();
  // The text is the face, then the seat. The list covers a wrong seat or sender, missing or extra
  // fields, a non-number, and faces or seats out of range.
  const std::pair<std::string, int> dropped[] = {{"4;0", 2}, {"4;1", 1}, {"4", 2},    {"4;1;2", 2}, {"x;1", 2},
                                                 {"9;1", 2}, {"4;7", 2}, {"-4;1", 2}, {"", 2}};
  for (const auto& [text, sender] : dropped) {
    m.ludo->OnEvent(50, text, sender);
    EXPECT_FALSE(die->diceAnim->activeSelf()) << text;
  }
  m.ludo->OnEvent(50, int32_t{4}, 2);
  EXPECT_FALSE(die->diceAnim->activeSelf());
  // The valid event comes last, on the same die, which shows that the earlier ones were dropped
  // for their content and not because the die could not start.
  m.ludo->OnEvent(50, std::string("4;1"), 2);
  EXPECT_TRUE(die->diceAnim->activeSelf());
  EXPECT_EQ(die->steps, 4);
}

TEST(PawnRulesTest, AWalkGoesSquareBySquareWithAStepSoundEachAndEndsOnItsSquare) {
  Match m(2, MyGameMode::Classic);
  m.clock.Advance(0.2);
  auto* pawn = m.Pawn(1, 0);
  m.TurnTo(1);
  auto at = [&](int i) { return pawn->path[i]->gameObject()->transform.position; };
  // A corner of the path: a walk across it must bend there, not cut straight to its target.
  int corner = 1;
  // Direction from square i to the next. The search stops at the first square where the incoming
  // and outgoing directions differ.
  auto dir = [&](int i) { return engine::Vec2{at(i + 1).x - at(i).x, at(i + 1).y - at(i).y}; };
  while (corner < 40 && dir(corner - 1).x == dir(corner).x && dir(corner - 1).y == dir(corner).y) ++corner;
  ASSERT_LT(corner, 40);
  m.Place(pawn, corner - 1);
  const int stepsBefore = m.Played("step");
  const double start = m.e.time();
  const double hop = pawn->singlePathSpeed;
  pawn->MoveBySteps(2);
  EXPECT_EQ(pawn->currentPosition, corner + 1) << "the target is known as the walk begins";
  // The clock moves in whole frames and may stop slightly past 1.5 hops, so the progress below is
  // computed from the real elapsed time. At exactly 1.5 hops it would be 0.5.
  m.clock.AdvanceUntil([&] { return m.e.time() >= start + hop * 1.5; }, 2.0);
  const float f = static_cast<float>((m.e.time() - start) / hop - 1.0);  // progress into the second hop
  ASSERT_GT(f, 0.0f);
  ASSERT_LT(f, 1.0f);
  engine::Vec2 p = pawn->gameObject()->transform.position;
  engine::Vec2 want = Lerp(at(corner), at(corner + 1), f);
  EXPECT_NEAR(p.x, want.x, 0.5f);
  EXPECT_NEAR(p.y, want.y, 0.5f);
  EXPECT_EQ(m.Played("step") - stepsBefore, 2) << "one step sound for each hop begun";
  m.clock.Advance(1.0);
  EXPECT_EQ(m.Played("step") - stepsBefore, 2);
  ASSERT_EQ(pawn->path[corner + 1]->pawns.size(), 1u);
  EXPECT_EQ(pawn->path[corner + 1]->pawns[0], pawn) << "the walk's end puts the pawn on its square";
}
