#include "core/Match.h"

#include <climits>

namespace core {

namespace {

std::string Num(int v) { return std::to_string(v); }

}  // namespace

std::vector<int> Match::DefaultQuarters(int seats, bool secondOnDiagonal) {
  // Two seats can sit on opposite quarters, 0 and 2; otherwise seat p gets quarter p.
  if (seats == 2 && secondOnDiagonal) return {0, 2};
  std::vector<int> quarters;
  for (int p = 0; p < seats; ++p) quarters.push_back(p);
  return quarters;
}

Outcome<Match> Match::Create(const MatchSetup& setup) {
  const int n = static_cast<int>(setup.seats.size());
  // One seat alone would be over before its first roll and take the first place: no match.
  if (n < kMinSeats || n > kMaxSeats)
    return Refusal{RefusalReason::BadSetup, "a match needs 2 to 4 seats (players and bots), not " + Num(n)};
  std::vector<int> quarters = setup.quarters.empty() ? DefaultQuarters(n) : setup.quarters;
  if (static_cast<int>(quarters.size()) != n)
    return Refusal{RefusalReason::BadSetup, "give one quarter for each of the " + Num(n) + " seats"};
  for (int i = 0; i < n; ++i) {
    if (quarters[i] < 0 || quarters[i] > 3)
      return Refusal{RefusalReason::BadSetup, "quarter " + Num(quarters[i]) + " of seat " + Num(i) + " is not 0..3"};
    for (int j = 0; j < i; ++j)
      if (quarters[j] == quarters[i])
        return Refusal{RefusalReason::BadSetup,
                       "seats " + Num(j) + " and " + Num(i) + " share quarter " + Num(quarters[i])};
  }
  if (setup.firstSeat < 0 || setup.firstSeat >= n)
    return Refusal{RefusalReason::BadSetup, "the first seat " + Num(setup.firstSeat) + " is not a seat of the match"};
  Match m;
  m.mode_ = setup.mode;
  m.seatCount = n;
  for (auto& seat : m.pathIndexOf) seat.fill(-1);
  for (int i = 0; i < n; ++i) {
    m.seats[i].id = setup.seats[i].id;
    m.seats[i].bot = setup.seats[i].bot;
    m.seats[i].quarter = quarters[i];
    for (int p = 0; p < kPathLength; ++p)
      m.squareOf[i][p] = static_cast<uint8_t>(p < kRingSquaresOnPath ? (quarters[i] * kQuarterLength + p) % kRingLength
                                                                     : kRingLength + i * 6 + (p - kRingSquaresOnPath));
    for (int p = 0; p < kPathLength; ++p) m.pathIndexOf[i][m.squareOf[i][p]] = static_cast<int8_t>(p);
  }
  for (int sq = 0; sq < kSquares; ++sq)
    m.protectedSquare[sq] = sq >= kRingLength ? (sq - kRingLength) % 6 == 5  // the home
                                              : sq % kQuarterLength == 0 || sq % kQuarterLength == kStarOffset;
  m.turnSeat = setup.firstSeat;
  m.EndIfOver();
  return m;
}

int Match::SeatOf(const std::string& id) const {
  for (int i = 0; i < seatCount; ++i)
    if (seats[i].id == id) return i;
  return -1;
}

int Match::PlayingCount() const {
  int n = 0;
  for (int i = 0; i < seatCount; ++i)
    if (Playing(i)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Squares

bool Match::IsProtected(int pathIndex, int quarter) {
  if (pathIndex < 0) return false;
  if (pathIndex >= kRingSquaresOnPath) return pathIndex == kHome;
  return IsProtectedRing((quarter * kQuarterLength + pathIndex) % kRingLength);
}

bool Match::IsProtectedRing(int ringIndex) {
  return ringIndex % kQuarterLength == 0 || ringIndex % kQuarterLength == kStarOffset;
}

bool Match::HoldsJoint(int square) const {
  // Any pawn of a joint counts, wherever it stands in the square's order: a joint that shares its
  // square with a third pawn of its seat still blocks.
  return squares[square].jointPawns > 0;
}

// A seat's mask has a bit set while the square at that path index holds a joint pawn, so it flips
// only when the count leaves or reaches zero. A joint arriving pawn by pawn counts 0, 1, 2 and
// flips the bit once.
void Match::AddJointPawns(int square, int delta) {
  Square& sq = squares[square];
  const bool held = sq.jointPawns > 0;
  sq.jointPawns = static_cast<int8_t>(sq.jointPawns + delta);
  if ((sq.jointPawns > 0) == held) return;
  // The square gained or lost its joint: so did the path of every seat that passes it.
  for (int seat = 0; seat < seatCount; ++seat)
    if (const int i = pathIndexOf[seat][square]; i >= 0) jointsOnPath[seat] ^= uint64_t{1} << i;
}

int Match::JointSeat(int square) const {
  const Square& sq = squares[square];
  for (int i = 0; i < sq.count; ++i)
    if (seats[sq.pawns[i].seat].partner[sq.pawns[i].pawn] >= 0) return sq.pawns[i].seat;
  return -1;
}

int Match::CountOf(int square, int seat) const {
  const Square& sq = squares[square];
  int n = 0;
  for (int i = 0; i < sq.count; ++i)
    if (sq.pawns[i].seat == seat) ++n;
  return n;
}

// Arrivals go to the end, and ResolveArrival depends on that order. The joint count follows the
// partner link as it stands now, so a link made or broken while the pawn is already here needs its
// own AddJointPawns call.
void Match::AddToSquare(int square, PawnRef p) {
  Square& sq = squares[square];
  if (sq.count >= static_cast<int>(sq.pawns.size())) return;
  sq.pawns[sq.count++] = p;
  if (seats[p.seat].partner[p.pawn] >= 0) AddJointPawns(square, 1);
}

void Match::RemoveFromSquare(int square, PawnRef p) {
  Square& sq = squares[square];
  for (int i = 0; i < sq.count; ++i) {
    if (!(sq.pawns[i] == p)) continue;
    // Later pawns shift down one place, which keeps the order of arrival.
    for (int j = i + 1; j < sq.count; ++j) sq.pawns[j - 1] = sq.pawns[j];
    --sq.count;
    // The link must still be set here: a caller that clears it first leaves the square counted as
    // holding a joint.
    if (seats[p.seat].partner[p.pawn] >= 0) AddJointPawns(square, -1);
    return;
  }
}

bool Match::OnSquare(int square, PawnRef p) const {
  const Square& sq = squares[square];
  for (int i = 0; i < sq.count; ++i)
    if (sq.pawns[i] == p) return true;
  return false;
}

// The square is named by one seat's path, but the list holds the pawns of every seat standing
// there, earliest arrival first. The base, index -1, gives an empty list.
PawnList<16> Match::PawnsAt(int seat, int pathIndex) const {
  PawnList<16> list;
  if (!ValidSeat(seat) || pathIndex < 0 || pathIndex >= kPathLength) return list;
  const Square& sq = squares[SquareIndex(seat, pathIndex)];
  for (int i = 0; i < sq.count; ++i) list.push(sq.pawns[i]);
  return list;
}

// ---------------------------------------------------------------------------------------------
// Questions

bool Match::CanMoveRule(int seat, int pawn, int steps, bool applyLock) const {
  // Callers have checked the indices. With applyLock false the answer is what the seat could do if
  // its home were open, which is how OpenLocksIfStalled tells a lock from other obstacles.
  const SeatState& s = seats[seat];
  const int pos = s.pos[pawn];
  if (pos < 0) return steps == 6;  // out of the base only on a six, onto the start square
  const bool joint = s.partner[pawn] >= 0;
  int walk = steps;
  if (joint) {
    if (steps % 2 != 0) return false;  // a joint walks half the roll
    walk = steps / 2;
  }
  // A joint at 20 that rolls 6 aims for 23.
  const int t = pos + walk;
  if (t < kPathLength) {
    const int target = SquareIndex(seat, t);
    // Only a joint may land on a joint, and only on another seat's (whatever stands between).
    if (HoldsJoint(target)) return joint && JointSeat(target) != seat;
  }
  // Joints of any seat block the way: one mask of the path indices pos+1..t that hold a joint.
  const int last = t < kPathLength ? t : kPathLength - 1;
  if (last > pos) {
    // (2 << n) - 1 sets bits 0 to n, so this leaves the bits after pos up to last: from 10 to 14,
    // bits 11 to 14. The starting square is left out, or a joint would block itself. With last
    // capped at the path's end, the shift fits in 64 bits.
    const uint64_t way = ((uint64_t{2} << last) - 1) & ~((uint64_t{2} << pos) - 1);
    if (jointsOnPath[seat] & way) return false;
  }
  if (pos == kHome || t > kHome) return false;  // the home takes the exact count
  // Until its first capture a seat under the lock must stop on the ring; index 51 is the first
  // square it may not enter.
  if (t >= kRingSquaresOnPath && applyLock && HomeLocked() && !s.canEnterHome) return false;
  return true;
}

bool Match::CanMove(int seat, int pawn, int steps) const {
  if (!ValidSeat(seat) || pawn < 0 || pawn >= kPawns || !Playing(seat)) return false;
  return CanMoveRule(seat, pawn, steps, true);
}

// Both pawns of a joint pass the same test, so a joint that can move adds two entries to the list.
Movable Match::MovableFor(int seat, int steps) const {
  Movable m;
  if (!ValidSeat(seat) || !Playing(seat)) return m;
  for (int p = 0; p < kPawns; ++p)
    if (CanMoveRule(seat, p, steps, true)) m.pawns[m.count++] = static_cast<int8_t>(p);
  return m;
}

// Ranks a move for the bots. The first case that fits wins, so the order of the tests matters:
// stepping from an open square to a protected one scores 400 even if an own pawn stands there,
// which would score 700 elsewhere.
int Match::MoveScore(int seat, int pawn, int steps) const {
  const SeatState& s = seats[seat];
  const int pos = s.pos[pawn];
  if (pos < 0) return steps == 6 ? 300 : 0;
  // All pawns on the board tie here, ahead of one leaving its base at 300, so BestPawn takes the
  // lowest-numbered of them.
  if (mode_ == Mode::Quick && s.canEnterHome) return 500;
  const int t = pos + (s.partner[pawn] >= 0 ? steps / 2 : steps);
  if (t == kHome) return 1000;
  if (t > kHome) return -1000;  // never offered: such a move cannot be made
  const bool fromProtected = SquareProtected(SquareIndex(seat, pos));
  if (!fromProtected && SquareProtected(SquareIndex(seat, t))) return 400;
  const Square& to = squares[SquareIndex(seat, t)];
  for (int i = 0; i < to.count; ++i)
    if (to.pawns[i].seat == seat) return 700;
  if (to.count > 0) return 500;
  // Giving up protection for an empty open square ranks below an ordinary step, so a bot does it
  // only when nothing better can move.
  if (fromProtected) return -100;
  return 0;
}

// For the roll now waiting for a choice the stored list says which pawns may move; for other
// questions CanMove works it out. Only a higher score replaces the best, so ties go to the lower
// pawn number. The result is -1 when no pawn can move.
int Match::BestPawn(int seat, int steps) const {
  int best = -1;
  int bestScore = INT_MIN;
  const bool now = phase_ == Phase::Choose && seat == turnSeat && steps == roll;
  for (int p = 0; p < kPawns; ++p) {
    if (now ? !movableNow.contains(p) : !CanMove(seat, p, steps)) continue;
    const int score = MoveScore(seat, p, steps);
    if (score > bestScore) {
      best = p;
      bestScore = score;
    }
  }
  return best;
}

int Match::ForcedPawn() const {
  if (phase_ != Phase::Choose) return -1;
  const Movable& m = movableNow;
  if (m.count == 1) return m.pawns[0];
  const int last = m.count > 0 ? m.pawns[m.count - 1] : -1;
  // The two movable pawns are one joint: it moves, driven by its pawn that is not main.
  if (m.count == 2 && seats[turnSeat].partner[last] == m.pawns[0]) return DriverOf(turnSeat, last);
  return -1;
}

int Match::BotPawn() const {
  if (phase_ != Phase::Choose) return -1;
  const int forced = ForcedPawn();
  return forced >= 0 ? forced : BestPawn(turnSeat, roll);
}

// Gives text such as 0=LOCAL:-1,12,56,-1|1=_BOT0:0,-1,-1,-1, with each position counted on that
// seat's own path.
std::string Match::BoardText() const {
  std::string text;
  text.reserve(static_cast<size_t>(seatCount) * 32);
  for (int i = 0; i < seatCount; ++i) {
    if (i > 0) text += '|';
    text += Num(i);
    text += '=';
    text += seats[i].id;
    text += ':';
    for (int p = 0; p < kPawns; ++p) {
      if (p > 0) text += ',';
      text += Num(seats[i].pos[p]);
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Setting up a position

void Match::SetUpPawn(int seat, int pawn, int pathIndex) {
  if (!ValidSeat(seat) || pawn < 0 || pawn >= kPawns || pathIndex < -1 || pathIndex >= kPathLength) return;
  SeatState& s = seats[seat];
  const PawnRef p{static_cast<int8_t>(seat), static_cast<int8_t>(pawn)};
  // Moving one pawn of a joint dissolves it. Both pawns are taken off the joint count together and
  // the links cleared before RemoveFromSquare, which would otherwise count this pawn off a second
  // time.
  if (s.partner[pawn] >= 0) {
    if (s.pos[pawn] >= 0) AddJointPawns(SquareIndex(seat, s.pos[pawn]), -2);
    s.partner[s.partner[pawn]] = -1;
    s.main[s.partner[pawn]] = false;
    s.partner[pawn] = -1;
    s.main[pawn] = false;
  }
  if (s.pos[pawn] >= 0) RemoveFromSquare(SquareIndex(seat, s.pos[pawn]), p);
  s.pos[pawn] = static_cast<int8_t>(pathIndex);
  if (pathIndex >= 0) AddToSquare(SquareIndex(seat, pathIndex), p);
  RefreshMovable();
}

void Match::SetUpJoint(int seat, int main, int other) {
  if (!ValidSeat(seat) || main < 0 || main >= kPawns || other < 0 || other >= kPawns || main == other) return;
  SeatState& s = seats[seat];
  if (s.pos[main] < 0 || s.pos[main] != s.pos[other] || s.partner[main] >= 0 || s.partner[other] >= 0) return;
  // Both pawns are already listed on the square, so the count rises by 2 here instead of through
  // AddToSquare.
  AddJointPawns(SquareIndex(seat, s.pos[main]), 2);
  s.partner[main] = static_cast<int8_t>(other);
  s.partner[other] = static_cast<int8_t>(main);
  s.main[main] = true;
  s.main[other] = false;
  RefreshMovable();
}

// ApplyMove trusts this list without testing the move again, so it must be rebuilt after a change
// to the board while a choice is pending. In other phases it is empty.
void Match::RefreshMovable() { movableNow = phase_ == Phase::Choose ? MovableFor(turnSeat, roll) : Movable{}; }

void Match::SetUpTurn(int seat) {
  if (!ValidSeat(seat)) return;
  turnSeat = seat;
  phase_ = Phase::Roll;
  roll = 0;
  sixes = 0;
  rollAgain = false;
  movableNow = Movable{};
  // This comes last so that a match with fewer than two seats playing ends up over instead of
  // waiting for a roll.
  EndIfOver();
}

// ---------------------------------------------------------------------------------------------
// Actions

Refusal Match::Refuse(RefusalReason reason, std::string text) const { return Refusal{reason, std::move(text)}; }

Outcome<RollResult> Match::ApplyRoll(int seat, int value) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (Over()) return Refuse(RefusalReason::MatchOver, "the match is over: no more rolls");
  if (seat != turnSeat)
    return Refuse(RefusalReason::NotYourTurn,
                  "seat " + Num(seat) + " cannot roll: it is seat " + Num(turnSeat) + "'s turn");
  if (phase_ != Phase::Roll)
    return Refuse(RefusalReason::WrongPhase,
                  "seat " + Num(seat) + " cannot roll now: its turn waits for a " + PhaseName(phase_));
  if (value < 1 || value > 6) return Refuse(RefusalReason::BadValue, "a die shows 1 to 6, not " + Num(value));
  RollResult r;
  r.seat = seat;
  r.value = value;
  roll = value;
  if (value == 6) {
    rollAgain = true;
    if (++sixes == kSixesForfeited) {
      // The third six in a row is forfeited and the turn ends.
      rollAgain = false;
      r.forfeited = true;
      r.turnOver = true;
      phase_ = r.phase = Phase::HandOver;
      return r;
    }
  } else {
    sixes = 0;
    rollAgain = false;
  }
  r.rollsAgain = rollAgain;
  r.movable = movableNow = MovableFor(seat, value);
  if (r.movable.count == 0) {
    r.locksOpened = OpenLocksIfStalled();
    r.turnOver = true;
    phase_ = Phase::HandOver;
  } else {
    phase_ = Phase::Choose;
  }
  r.phase = phase_;
  return r;
}

// Each pawn leaves its square while its own link is still set, so the joint count falls by one for
// each, from 2 to 0. Clearing both links first would leave the square blocking. A null result
// skips the record.
void Match::SendHome(PawnRef p, MoveResult* result) {
  SeatState& s = seats[p.seat];
  auto one = [&](int pawn) {
    const int pos = s.pos[pawn];
    if (pos < 0) return;
    RemoveFromSquare(SquareIndex(p.seat, pos), PawnRef{p.seat, static_cast<int8_t>(pawn)});
    if (result && result->captured.size() < 12) {
      // Written before push raises the size, so that a pawn and the square it stood on share one
      // index.
      result->capturedFrom[result->captured.size()] = pos;
      result->captured.push(PawnRef{p.seat, static_cast<int8_t>(pawn)});
    }
    s.pos[pawn] = -1;
  };
  const int partner = s.partner[p.pawn];
  one(p.pawn);
  s.partner[p.pawn] = -1;
  s.main[p.pawn] = false;
  if (partner >= 0) {
    // A joint goes home whole.
    one(partner);
    s.partner[partner] = -1;
    s.main[partner] = false;
  }
}

// Checks the request and leaves the change to MakeMove. The value must repeat the stored roll, so
// a move meant for another roll is refused.
Outcome<MoveResult> Match::ApplyMove(int seat, int pawn, int value) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (pawn < 0 || pawn >= kPawns) return Refuse(RefusalReason::NoSuchPawn, "pawn " + Num(pawn) + " is not 0..3");
  if (Over()) return Refuse(RefusalReason::MatchOver, "the match is over: no more moves");
  if (seat != turnSeat)
    return Refuse(RefusalReason::NotYourTurn,
                  "seat " + Num(seat) + " cannot move: it is seat " + Num(turnSeat) + "'s turn");
  if (phase_ != Phase::Choose)
    return Refuse(RefusalReason::WrongPhase,
                  "seat " + Num(seat) + " cannot move now: its turn waits for a " + PhaseName(phase_));
  if (value != roll)
    return Refuse(RefusalReason::BadValue,
                  "the move names " + Num(value) + " but seat " + Num(seat) + " rolled " + Num(roll));
  if (!movableNow.contains(pawn))
    return Refuse(RefusalReason::IllegalMove, "pawn " + Num(pawn) + " of seat " + Num(seat) + " cannot move " +
                                                  Num(roll) + ": choose a highlighted pawn");
  return MakeMove(seat, pawn);
}

void Match::ResolveArrival(int seat, int pawn, int target, int standing, MoveResult& r) {
  SeatState& s = seats[seat];
  const bool master = mode_ == Mode::Master;
  // The pawns that stood here before, latest arrival first (they still lead the square's list).
  PawnRef before[16];
  // The arriving pawns are already at the end of the list, so the first `standing` entries are the
  // earlier ones. They are copied because SendHome shortens the list during the loop.
  for (int i = 0; i < standing; ++i) before[i] = squares[target].pawns[standing - 1 - i];
  bool inJoint = s.partner[pawn] >= 0;
  for (int b = 0; b < standing; ++b) {
    const PawnRef other = before[b];
    if (!OnSquare(target, other)) continue;  // a captured joint took its partner along
    if (other.seat == seat) {
      // A pawn already in a joint keeps its partner: three pawns never make two joints.
      if (master && !inJoint && s.partner[other.pawn] < 0) {
        AddJointPawns(target, 2);
        s.partner[pawn] = other.pawn;
        s.main[pawn] = true;
        s.partner[other.pawn] = static_cast<int8_t>(pawn);
        s.main[other.pawn] = false;
        inJoint = true;
        r.jointFormed = true;
        r.jointWith = other;
      }
      continue;
    }
    // Outside Master mode two pawns of one seat shield each other: the count is 2 and both stay,
    // while a lone pawn is captured. In Master mode every pawn of another seat goes home.
    if (CountOf(target, other.seat) == 1 || master) {
      rollAgain = true;
      // The first capture opens the home stretch for the whole seat, not just for the pawn that
      // made it.
      if (!s.canEnterHome) {
        s.canEnterHome = true;
        r.homeUnlocked = true;
      }
      SendHome(other, &r);
    }
  }
}

// Expects a move ApplyMove has accepted. The pawns leave their square, those standing at the
// target are counted, the pawns arrive, and then captures, joints and the home are settled. The
// next phase is chosen last because it depends on all of them.
Outcome<MoveResult> Match::MakeMove(int seat, int pawn) {
  SeatState& s = seats[seat];
  movableNow = Movable{};
  Outcome<MoveResult> out(std::in_place);
  MoveResult& r = out.value();
  r.seat = seat;
  r.pawn = PawnRef{static_cast<int8_t>(seat), static_cast<int8_t>(pawn)};
  const int partner = s.partner[pawn];
  const bool joint = partner >= 0;
  const PawnRef partnerRef{static_cast<int8_t>(seat), static_cast<int8_t>(partner)};
  if (joint) r.partner = partnerRef;
  r.from = s.pos[pawn];
  // The six is spent on leaving the base: the pawn lands on index 0, not on 6.
  if (r.from < 0) {
    r.to = 0;
    r.steps = 0;
  } else {
    r.steps = joint ? roll / 2 : roll;
    r.to = r.from + r.steps;
    const int fromSquare = SquareIndex(seat, r.from);
    // Both links are still set, so the two removals clear the old square's joint count.
    if (joint) RemoveFromSquare(fromSquare, partnerRef);
    RemoveFromSquare(fromSquare, r.pawn);
  }
  const int target = SquareIndex(seat, r.to);
  // Taken before the arrivals are added, so it counts only the pawns that were there first.
  const int standing = squares[target].count;
  if (joint) {
    s.pos[partner] = static_cast<int8_t>(r.to);
    AddToSquare(target, partnerRef);
  }
  s.pos[pawn] = static_cast<int8_t>(r.to);
  AddToSquare(target, r.pawn);

  if (!SquareProtected(target)) {
    if (standing > 0) ResolveArrival(seat, pawn, target, standing, r);
  } else if (joint) {
    // AddToSquare has just counted both pawns through their links. Taking 2 off as the links go
    // leaves the square free to pass.
    AddJointPawns(target, -2);
    s.partner[pawn] = s.partner[partner] = -1;
    s.main[pawn] = s.main[partner] = false;
    r.jointBroken = true;
  }
  if (r.to == kHome) {
    r.homeArrivals = joint ? 2 : 1;
    s.finishedPawns += r.homeArrivals;
    // Reaching home earns another roll after any value, except for the pawn that completes the
    // seat: then even a six gives no further roll, and the phase waits for ApplyFinish.
    if (s.finishedPawns >= PawnsToFinish()) {
      r.seatFinished = true;
      rollAgain = false;
    } else {
      rollAgain = true;
    }
  }
  // It may already be true from a six in ApplyRoll or a capture in ResolveArrival. The next
  // ApplyRoll sets it afresh.
  r.rollAgain = rollAgain;
  phase_ = r.seatFinished ? Phase::Finish : rollAgain ? Phase::Roll : Phase::HandOver;
  r.phase = phase_;
  return out;
}

// Sends a pawn of any seat back to base, whoever has the turn, and takes its joint partner along.
// Turn and phase stay as they are, and the pawns are reported as captured.
Outcome<MoveResult> Match::ApplyRemove(int seat, int pawn) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (pawn < 0 || pawn >= kPawns) return Refuse(RefusalReason::NoSuchPawn, "pawn " + Num(pawn) + " is not 0..3");
  if (Over()) return Refuse(RefusalReason::MatchOver, "the match is over: the board stays as it is");
  if (seats[seat].pos[pawn] < 0)
    return Refuse(RefusalReason::IllegalMove,
                  "pawn " + Num(pawn) + " of seat " + Num(seat) + " is in its base already");
  MoveResult r;
  r.seat = seat;
  r.pawn = PawnRef{static_cast<int8_t>(seat), static_cast<int8_t>(pawn)};
  r.from = seats[seat].pos[pawn];
  SendHome(r.pawn, &r);
  // A joint that has gone may free the way for the pawns waiting for a choice.
  RefreshMovable();
  r.phase = phase_;
  return r;
}

// Tries the seats in order and the asking seat last: after seat 3 of four come 0, 1, 2 and then 3
// itself. -1 means nobody plays on.
int Match::NextPlayingSeat(int after) const {
  for (int k = 1; k <= seatCount; ++k) {
    const int s = (after + k) % seatCount;
    if (Playing(s)) return s;
  }
  return -1;
}

void Match::EndIfOver() {
  if (PlayingCount() <= 1) phase_ = Phase::Over;
}

Outcome<HandOverResult> Match::ApplyHandOver(int seat) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (Over()) return Refuse(RefusalReason::MatchOver, "the match is over: there is no turn to hand on");
  if (seat != turnSeat)
    return Refuse(RefusalReason::NotYourTurn,
                  "seat " + Num(seat) + " cannot hand the turn on: it is seat " + Num(turnSeat) + "'s turn");
  if (phase_ != Phase::HandOver)
    return Refuse(RefusalReason::WrongPhase,
                  "seat " + Num(seat) + " cannot hand the turn on yet: its turn waits for a " + PhaseName(phase_));
  HandOverResult r;
  r.from = seat;
  r.to = NextPlayingSeat(seat);
  turnSeat = r.to;
  movableNow = Movable{};
  phase_ = Phase::Roll;
  roll = 0;
  // The count of sixes belongs to one turn, so the next seat starts from zero.
  sixes = 0;
  rollAgain = false;
  return r;
}

// Accepts a seat that has its pawns home, or the last one still playing, and does so even when the
// match is over. With two seats, the winner's finish ends the match, and a second call can still
// give the other seat place 2.
Outcome<FinishResult> Match::ApplyFinish(int seat) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (!Playing(seat))
    return Refuse(RefusalReason::NotPlaying,
                  "seat " + Num(seat) + (Placed(seat) ? " has already taken its place" : " has left the match"));
  const bool home = seats[seat].finishedPawns >= PawnsToFinish();
  const bool last = PlayingCount() == 1;
  if (!home && !last)
    return Refuse(RefusalReason::NotFinished, "seat " + Num(seat) + " has " + Num(seats[seat].finishedPawns) +
                                                  " pawns home of " + Num(PawnsToFinish()) + ": it has not finished");
  FinishResult r;
  r.seat = seat;
  seats[seat].placed = true;
  places.push_back(seat);
  r.place = static_cast<int>(places.size());
  // The winner's turn still has to be handed on. EndIfOver follows so that the end of the match
  // overrides this phase.
  if (phase_ == Phase::Finish && turnSeat == seat) phase_ = Phase::HandOver;
  EndIfOver();
  r.matchOver = Over();
  return r;
}

Outcome<LeaveResult> Match::ApplyLeave(int seat) {
  if (!ValidSeat(seat)) return Refuse(RefusalReason::NoSuchSeat, "there is no seat " + Num(seat) + " at this table");
  if (seats[seat].left) return Refuse(RefusalReason::NotPlaying, "seat " + Num(seat) + " has already left the match");
  LeaveResult r;
  r.seat = seat;
  // Read before the seat is marked as left, since EndIfOver may end the match below.
  const bool wasTurn = turnSeat == seat && !Over();
  SeatState& s = seats[seat];
  s.left = true;
  // A seat that has taken its place keeps its pawns where they stand.
  if (!s.placed) {
    for (int p = 0; p < kPawns; ++p) {
      if (s.pos[p] < 0) continue;
      // The link is cleared only after the pawn is off its square, so that a joint's count falls
      // for both pawns as the loop reaches them.
      RemoveFromSquare(SquareIndex(seat, s.pos[p]), PawnRef{static_cast<int8_t>(seat), static_cast<int8_t>(p)});
      r.sentHome.push(PawnRef{static_cast<int8_t>(seat), static_cast<int8_t>(p)});
      s.pos[p] = -1;
      s.partner[p] = -1;
      s.main[p] = false;
    }
  }
  EndIfOver();
  // A seat can leave in the middle of its turn, so the roll, the sixes and the pending choice are
  // dropped and the next seat starts with a roll.
  if (!Over() && wasTurn) {
    turnSeat = NextPlayingSeat(seat);
    phase_ = Phase::Roll;
    roll = 0;
    sixes = 0;
    rollAgain = false;
    r.turnTo = turnSeat;
  }
  // When another seat leaves during a choice, its joints no longer block, so more pawns may be
  // able to move.
  RefreshMovable();
  r.matchOver = Over();
  return r;
}

bool Match::OpenLocksIfStalled() {
  if (!HomeLocked()) return false;
  // Stalled: no pawn of a seat still playing could move with any value, yet some could without
  // the lock. Nobody can capture any more, so the match could never end: every lock opens.
  bool lockHolds = false;
  for (int seat = 0; seat < seatCount; ++seat) {
    if (!Playing(seat) || seats[seat].canEnterHome) continue;
    // A pawn in its base can leave on a six, so a single one rules out a stall. A pawn on 50 is
    // held by the lock alone: a 1 would take it to 51, the first square of the home stretch.
    for (int p = 0; p < kPawns; ++p)
      for (int v = 1; v <= 6; ++v) {
        if (CanMoveRule(seat, p, v, true)) return false;
        if (CanMoveRule(seat, p, v, false)) lockHolds = true;
      }
  }
  // With no pawn held by a lock, opening the locks would change nothing.
  if (!lockHolds) return false;
  // Seats whose home is already open are tested too: while one of them can move, the match is
  // still going on.
  for (int seat = 0; seat < seatCount; ++seat) {
    if (!Playing(seat) || !seats[seat].canEnterHome) continue;
    for (int p = 0; p < kPawns; ++p)
      for (int v = 1; v <= 6; ++v)
        if (CanMoveRule(seat, p, v, true)) return false;
  }
  for (int seat = 0; seat < seatCount; ++seat) seats[seat].canEnterHome = true;
  return true;
}

}  // namespace core
