#pragma once
#include <cstdint>

#include "core/PawnRef.h"
#include "core/Phase.h"

namespace core {

/// The pawns of one seat that may move with a roll, in the seat's pawn order.
struct Movable {
  int8_t pawns[4]{};
  int count = 0;
  bool contains(int pawn) const {
    for (int i = 0; i < count; ++i)
      if (pawns[i] == pawn) return true;
    return false;
  }
};

/// What a roll did.
struct RollResult {
  int seat = -1;
  int value = 0;
  /// The pawns that may move; empty when the turn ended with this roll.
  Movable movable;
  /// The third six in a row: forfeited, the turn is over.
  bool forfeited = false;
  /// No pawn may move (or the roll was forfeited): the hand-over is due.
  bool turnOver = false;
  /// The board had stalled (only the home locks held pawns back and nobody could capture any
  /// more): every seat's home lock opened with this roll.
  bool locksOpened = false;
  /// A six that was not forfeited: the seat rolls again after its move (or at once, when
  /// nothing may move).
  bool rollsAgain = false;
  /// The phase after the roll.
  Phase phase = Phase::Roll;
};

/// What a move did. The positions are path indices of the moving seat (-1 base, 56 home).
struct MoveResult {
  int seat = -1;
  /// The named pawn and, for a joint, its partner (else pawn -1).
  PawnRef pawn;
  PawnRef partner;
  int from = -1;
  int to = -1;
  /// Squares walked: the roll, or half of it for a joint; a pawn leaving its base walks 0.
  int steps = 0;
  /// The pawns sent back to their bases, with the squares they stood on (their own path index).
  PawnList<12> captured;
  int capturedFrom[12]{};
  /// A joint formed where the pawn stopped: the mover is its main pawn, `jointWith` the other.
  bool jointFormed = false;
  PawnRef jointWith;
  /// The moving joint stopped on a protected square and dissolved.
  bool jointBroken = false;
  /// Pawns that reached the home with this move (2 for a joint).
  int homeArrivals = 0;
  /// The seat's home stretch opened with this move (its first capture).
  bool homeUnlocked = false;
  /// The seat has brought its pawns home: its finish is due.
  bool seatFinished = false;
  /// The seat rolls again (a six, a capture, or a pawn home).
  bool rollAgain = false;
  /// The phase after the move.
  Phase phase = Phase::Roll;
};

/// What a hand-over did.
struct HandOverResult {
  int from = -1;
  /// The seat that has the turn now (-1 when the match is over).
  int to = -1;
};

/// What a finish did.
struct FinishResult {
  int seat = -1;
  /// The place taken, 1 for the first.
  int place = 0;
  /// At most one seat plays on: the match is over.
  bool matchOver = false;
};

/// What a departure did.
struct LeaveResult {
  int seat = -1;
  /// The seat's pawns that went back to base (none for a seat that had taken its place).
  PawnList<4> sentHome;
  /// The departed seat had the turn: it passed on to this seat (-1 when it did not change).
  int turnTo = -1;
  bool matchOver = false;
};

}  // namespace core
