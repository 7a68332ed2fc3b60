/*
 * Builds offline setups and plays a match by asking for its phase and applying the one action that
 * phase waits for. Dice and auto-play picks share one DiceStream, so their order decides the
 * match.
 */
#include "core/BotMatch.h"

#include <algorithm>
#include <string>

#include "core/Match.h"

namespace core {

MatchSetup BotMatch::OfflineSetup(Mode mode, int seats) {
  MatchSetup setup;
  setup.mode = mode;
  setup.seats.push_back({"LOCAL", false});
  for (int i = 0; i + 1 < seats; ++i) setup.seats.push_back({"_BOT" + std::to_string(i), true});
  setup.quarters = Match::DefaultQuarters(seats);
  return setup;
}

BotMatch::Counts BotMatch::Play(const Settings& settings) {
  Counts counts;
  auto created = Match::Create(settings.setup);
  // A refused setup gives all-zero counts with finished false.
  if (!created) return counts;
  Match& m = created.value();
  DiceStream dice(settings.diceSeed);
  auto isAuto = [&](int seat) {
    return std::find(settings.autoSeats.begin(), settings.autoSeats.end(), seat) != settings.autoSeats.end();
  };
  // The cap is tested before every action, so the last allowed roll's move may stay unplayed.
  while (!m.Over() && counts.rolls < settings.rollCap) {
    const int seat = m.TurnSeat();
    switch (m.phase()) {
      case Phase::Roll: {
        ++counts.rolls;
        m.ApplyRoll(seat, dice.Roll());
        break;
      }
      case Phase::Choose: {
        int pawn;
        const Movable& movable = m.MovableNow();
        // The stream is drawn from only for a real choice; an extra draw here would shift all
        // later dice.
        if (isAuto(seat) && movable.count > 1) {
          pawn = movable.pawns[dice.Pick(movable.count)];
        } else {
          pawn = m.BotPawn();
        }
        auto moved = m.ApplyMove(seat, pawn, m.RollValue());
        ++counts.moves;
        counts.captures += static_cast<uint64_t>(moved->captured.size());
        break;
      }
      case Phase::Finish:
        m.ApplyFinish(seat);
        break;
      case Phase::HandOver:
        m.ApplyHandOver(seat);
        break;
      case Phase::Over:
        break;
    }
  }
  counts.finished = m.Over();
  counts.places = m.Places();
  return counts;
}

}  // namespace core
