#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ActionResults.h"
#include "core/MatchSetup.h"
#include "core/Outcome.h"
#include "core/Phase.h"

namespace core {

/// One match as plain values, and every rule of it: which pawns may move for a roll, the rule of
/// sixes, captures, joints, the home stretch and its locks, finishing and places, and the bots'
/// choice. Each action either returns what it did or refuses with a reason; a refused action
/// changes nothing. Knows no engine, no drawing and no network: the client, the server and the
/// simulator run this same code.
///
/// Board: a pawn's path has kPathLength squares; index 0 is its start square, 0..50 lie on the
/// shared ring of 52 squares (a seat's path begins 13 squares further round per quarter), 51..56
/// are the seat's own home stretch and 56 is the home. Protected: the start squares, the star
/// squares 8 after each start, and the home.
class Match {
 public:
  static constexpr int kMaxSeats = 4;
  /// A match needs this many seats at least, players and bots together.
  static constexpr int kMinSeats = 2;
  static constexpr int kPawns = 4;
  static constexpr int kPathLength = 57;
  static constexpr int kHome = kPathLength - 1;
  static constexpr int kRingLength = 52;
  static constexpr int kRingSquaresOnPath = 51;
  static constexpr int kQuarterLength = kRingLength / 4;
  static constexpr int kStarOffset = 8;
  static constexpr int kSixesForfeited = 3;

  /// A match from its set-up, or a refusal (BadSetup) saying what is wrong with it.
  static Outcome<Match> Create(const MatchSetup& setup);
  /// The quarters the client's board gives `seats` seats: two seats sit diagonally opposite when
  /// `secondOnDiagonal`, otherwise seat p sits p quarters on from seat 0.
  static std::vector<int> DefaultQuarters(int seats, bool secondOnDiagonal = true);

  // --- the match as values ---
  Mode mode() const { return mode_; }
  int SeatCount() const { return seatCount; }
  const std::string& SeatId(int seat) const { return seats[seat].id; }
  bool IsBot(int seat) const { return seats[seat].bot; }
  int Quarter(int seat) const { return seats[seat].quarter; }
  /// Player index of the seat with that id, or -1.
  int SeatOf(const std::string& id) const;
  int TurnSeat() const { return turnSeat; }
  Phase phase() const { return phase_; }
  /// The value of the turn's current roll (0 before the first roll of the turn).
  int RollValue() const { return roll; }
  /// Sixes rolled in a row in the running turn.
  int SixesInRow() const { return sixes; }
  /// Path index of a pawn: -1 in its base, 0..55 on its path, 56 home.
  int Position(int seat, int pawn) const { return seats[seat].pos[pawn]; }
  /// The pawn's partner in a joint, or -1.
  int JointPartner(int seat, int pawn) const { return seats[seat].partner[pawn]; }
  /// The pawn is a joint's main pawn (the one whose arrival formed it).
  bool IsJointMain(int seat, int pawn) const { return seats[seat].main[pawn]; }
  /// The seat has captured (or the locks opened): its pawns may enter the home stretch.
  bool CanEnterHome(int seat) const { return seats[seat].canEnterHome; }
  /// Pawns of the seat that have reached the home.
  int FinishedPawns(int seat) const { return seats[seat].finishedPawns; }
  /// The seat still plays: it has neither taken a place nor left.
  bool Playing(int seat) const { return !seats[seat].placed && !seats[seat].left; }
  bool Placed(int seat) const { return seats[seat].placed; }
  bool Left(int seat) const { return seats[seat].left; }
  /// The seats that have taken places, first place first.
  const std::vector<int>& Places() const { return places; }
  /// Seats still playing.
  int PlayingCount() const;
  /// The first seat after `after` in turn order that still plays (`after` itself when it is the
  /// only one), or -1 when none plays: where a turn goes when it is handed on.
  int NextPlayingSeat(int after) const;
  bool Over() const { return phase_ == Phase::Over; }
  /// Home stretch locks apply in this match (Master and Quick).
  bool HomeLocked() const { return mode_ != Mode::Classic; }
  /// Pawns home that finish a seat: 1 in Quick, else 4.
  int PawnsToFinish() const { return mode_ == Mode::Quick ? 1 : kPawns; }
  /// The pawns standing on the square where that seat's path index lies, in order of arrival.
  PawnList<16> PawnsAt(int seat, int pathIndex) const;
  /// Whether that seat's path index is a protected square.
  static bool IsProtected(int pathIndex, int quarter);
  /// A ring square (0..51, from quarter 0's start square) is protected: a start or a star square.
  static bool IsProtectedRing(int ringIndex);

  // --- questions ---
  /// May the pawn move `steps` now (whatever the phase)? All the move rules, the lock included.
  bool CanMove(int seat, int pawn, int steps) const;
  /// The seat's pawns that may move `steps`, in pawn order.
  Movable MovableFor(int seat, int steps) const;
  /// A bot's score for moving the pawn `steps` (higher is better).
  int MoveScore(int seat, int pawn, int steps) const;
  /// Among the seat's pawns that may move `steps`, the best score, ties to the lower pawn number;
  /// -1 when none may move. What a bot plays, and a seat whose clock ran out.
  int BestPawn(int seat, int steps) const;
  /// The pawns that may move with the turn's roll (empty unless the turn is choosing).
  const Movable& MovableNow() const { return movableNow; }
  /// The pawn a bot moves for the turn's current roll: the only movable pawn, the non-main pawn of
  /// the only movable joint, or the best score. -1 when the turn is not choosing.
  int BotPawn() const;
  /// The pawn that moves with no choice to make: the only movable pawn, or the driver of the only
  /// movable joint. -1 when the turn is not choosing or the player has a choice.
  int ForcedPawn() const;
  /// The pawn that drives a move of `pawn`: its joint's pawn that is not main, else the pawn.
  int DriverOf(int seat, int pawn) const {
    const int partner = seats[seat].partner[pawn];
    return partner >= 0 && seats[seat].main[pawn] ? partner : pawn;
  }
  /// The board in its canonical text: `0=id:-1,-1,5,56|1=...` (see docs/BOARD.md).
  std::string BoardText() const;

  // --- setting up a position (tests, a restored match); these are not moves ---
  /// Puts a pawn straight onto a path index (-1: its base), out of any joint.
  void SetUpPawn(int seat, int pawn, int pathIndex);
  /// Makes two pawns of a seat that stand on one square a joint, `main` its main pawn.
  void SetUpJoint(int seat, int main, int other);
  /// Opens or closes the seat's home stretch.
  void SetUpHomeOpen(int seat, bool open) {
    seats[seat].canEnterHome = open;
    RefreshMovable();
  }
  /// Counts the seat's pawns home.
  void SetUpFinishedPawns(int seat, int count) { seats[seat].finishedPawns = count; }
  /// Gives the turn to the seat, waiting for its roll.
  void SetUpTurn(int seat);

  // --- actions ---
  /// The seat rolled `value` (1..6): the rule of sixes, then the movable pawns, the stalled-lock
  /// check, and the phase that follows (Choose, or HandOver when nothing may move).
  Outcome<RollResult> ApplyRoll(int seat, int value);
  /// The seat moves `pawn` with the roll `value` (as rolled; a joint walks half of it). Either
  /// pawn of a joint moves the joint.
  Outcome<MoveResult> ApplyMove(int seat, int pawn, int value);
  /// The seat whose turn is over hands it to the next seat still playing.
  Outcome<HandOverResult> ApplyHandOver(int seat);
  /// The seat takes the next place: it has brought its pawns home (on its turn or, for a late
  /// report, after it), or it is the last one playing.
  Outcome<FinishResult> ApplyFinish(int seat);
  /// A pawn of the seat on the board goes back to its base (with its joint partner), whoever has
  /// the turn: the pawn-remove event. The pawns sent home are listed as captured.
  Outcome<MoveResult> ApplyRemove(int seat, int pawn);
  /// The seat's player left: its pawns go back to base (unless it had a place) and, on its turn,
  /// the turn passes on.
  Outcome<LeaveResult> ApplyLeave(int seat);

 private:
  struct SeatState {
    std::string id;
    bool bot = false;
    int quarter = 0;
    std::array<int8_t, kPawns> pos{-1, -1, -1, -1};
    std::array<int8_t, kPawns> partner{-1, -1, -1, -1};
    std::array<bool, kPawns> main{};
    bool canEnterHome = false;
    int finishedPawns = 0;
    bool placed = false;
    bool left = false;
  };
  struct Square {
    std::array<PawnRef, 16> pawns{};
    int8_t count = 0;
    /// Pawns of joints standing here (kept with every change, so a joint is found at once).
    int8_t jointPawns = 0;
  };
  static constexpr int kSquares = kRingLength + kMaxSeats * 6;

  Match() = default;
  int SquareIndex(int seat, int pathIndex) const { return squareOf[seat][pathIndex]; }
  bool SquareProtected(int square) const { return protectedSquare[square]; }
  bool HoldsJoint(int square) const;
  /// Changes the count of joint pawns on the square (and the seats' joint masks with it).
  void AddJointPawns(int square, int delta);
  /// The seat that owns the joint standing on the square.
  int JointSeat(int square) const;
  int CountOf(int square, int seat) const;
  void AddToSquare(int square, PawnRef p);
  void RemoveFromSquare(int square, PawnRef p);
  bool OnSquare(int square, PawnRef p) const;
  /// The move rules; `applyLock` false asks whether the pawn could move without the home lock.
  bool CanMoveRule(int seat, int pawn, int steps, bool applyLock) const;
  /// Takes the pawn (and its joint partner) off the board, back to base.
  void SendHome(PawnRef p, MoveResult* result);
  /// ApplyMove once the move is known to be legal: walks it, captures, joints and the home.
  Outcome<MoveResult> MakeMove(int seat, int pawn);
  /// The mover has stopped on an open square where `standing` pawns stood before it: captures, and
  /// in Master the joint it forms.
  void ResolveArrival(int seat, int pawn, int target, int standing, MoveResult& r);
  /// Opens every lock when no pawn of a seat still playing could ever move again but for the locks.
  bool OpenLocksIfStalled();
  Refusal Refuse(RefusalReason reason, std::string text) const;
  bool ValidSeat(int seat) const { return seat >= 0 && seat < seatCount; }
  void EndIfOver();

  Mode mode_ = Mode::Classic;
  int seatCount = 0;
  std::array<SeatState, kMaxSeats> seats{};
  /// The square of each seat's path index, and whether it is protected (worked out once).
  std::array<std::array<uint8_t, kPathLength>, kMaxSeats> squareOf{};
  std::array<bool, kSquares> protectedSquare{};
  /// Each seat's path index of a square (-1 off its path), and the seat's path indices whose
  /// square holds a joint, as bits (kept with every joint change, so a blocked way is one test).
  std::array<std::array<int8_t, kSquares>, kMaxSeats> pathIndexOf{};
  std::array<uint64_t, kMaxSeats> jointsOnPath{};
  std::array<Square, kSquares> squares{};
  int turnSeat = 0;
  Phase phase_ = Phase::Roll;
  int roll = 0;
  int sixes = 0;
  bool rollAgain = false;
  std::vector<int> places;
  /// The movable pawns of the turn's roll while it is choosing.
  Movable movableNow;
  void RefreshMovable();
};

}  // namespace core
