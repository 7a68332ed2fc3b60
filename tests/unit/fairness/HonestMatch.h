#pragma once
// A whole match played as an honest server plays it, for the tests of the match record: every roll
// from the fair-dice derivation in turn, every choice the rules' bot choice, every step kept. The
// record it gives verifies; a test then changes one thing and expects the verifier to say where.
#include <vector>

#include "core/Match.h"
#include "core/StepLog.h"
#include "fairness/DiceDerivation.h"
#include "fairness/MatchRecord.h"

namespace fairness::testing {

inline MatchRecord HonestMatch(const Seed& serverSeed, const std::vector<Seed>& clientSeeds,
                               std::vector<RecordSeat> seats, int mode = 0, int firstSeat = 0) {
  MatchRecord r;
  r.matchId = "m-honest";
  r.room = "r-honest";
  r.mode = mode;
  r.seats = std::move(seats);
  r.firstSeat = firstSeat;
  r.commitment = ToHex(Commit(serverSeed));
  for (const auto& c : clientSeeds) r.clientSeeds.push_back(ToHex(c));
  r.serverSeed = ToHex(serverSeed);
  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(mode);
  for (const auto& s : r.seats) setup.seats.push_back({s.id, s.isBot});
  setup.firstSeat = firstSeat;
  core::Match m = core::Match::Create(setup).value();
  DiceDerivation dice(serverSeed, clientSeeds);
  while (!m.Over()) {
    const int seat = m.TurnSeat();
    switch (m.phase()) {
      case core::Phase::Roll: {
        const std::uint64_t k = r.rolls.size();
        const int face = dice.Roll(k);
        r.rolls.push_back({k, seat, face});
        r.steps.push_back(core::RollStep(seat, face));
        m.ApplyRoll(seat, face);
        break;
      }
      case core::Phase::Choose: {
        const int pawn = m.BotPawn(), value = m.RollValue();
        r.moves.push_back({seat, pawn, value});
        r.steps.push_back(core::MoveStep(seat, pawn, value));
        m.ApplyMove(seat, pawn, value);
        break;
      }
      case core::Phase::Finish:
        r.steps.push_back(core::FinishStep(seat));
        m.ApplyFinish(seat);
        break;
      case core::Phase::HandOver:
        r.steps.push_back(core::HandOverStep(seat));
        m.ApplyHandOver(seat);
        break;
      case core::Phase::Over:
        break;
    }
  }
  for (int seat : m.Places()) r.places.push_back(m.SeatId(seat));
  for (int seat = 0; seat < m.SeatCount(); ++seat)
    if (m.Playing(seat)) r.places.push_back(m.SeatId(seat));
  return r;
}

}  // namespace fairness::testing
