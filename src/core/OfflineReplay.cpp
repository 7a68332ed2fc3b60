#include "core/OfflineReplay.h"

#include "core/BotMatch.h"
#include "core/DiceStream.h"
#include "core/Match.h"

namespace core {

namespace {
/// Rolls after which a replay that has not ended counts as unfinished (a real match needs far fewer).
constexpr int kMaxReplayRolls = 20000;
}  // namespace

OfflineReplay ReplayOfflineMatch(int mode, int seats, std::uint64_t seed, const std::vector<int>& moves) {
  OfflineReplay out;
  auto created = Match::Create(BotMatch::OfflineSetup(static_cast<Mode>(mode), seats));
  if (!created) {
    out.problem = created.refusal().text;
    return out;
  }
  Match& m = created.value();
  DiceStream dice(seed);
  std::size_t next = 0;
  for (int rolls = 0; !m.Over();) {
    const int seat = m.TurnSeat();
    switch (m.phase()) {
      case Phase::Roll:
        if (++rolls > kMaxReplayRolls) {
          out.problem = "the match did not end";
          return out;
        }
        m.ApplyRoll(seat, dice.Roll());
        break;
      case Phase::Choose: {
        int pawn = m.BotPawn();
        if (!m.IsBot(seat)) {
          if (next >= moves.size()) {
            out.problem = "the moves end before the match does";
            return out;
          }
          pawn = moves[next++];
          // -1: the seat was on auto-play, which picks among several movable pawns from the dice
          // stream (one movable pawn, or a joint, goes as the bot's choice).
          if (pawn == kAutoPlayMove) {
            const Movable movable = m.MovableFor(seat, m.RollValue());
            pawn = movable.count > 1 ? movable.pawns[dice.Pick(movable.count)] : m.BotPawn();
          }
        }
        auto moved = m.ApplyMove(seat, pawn, m.RollValue());
        if (!moved) {
          out.problem = "move " + std::to_string(next) + " breaks the rules: " + moved.refusal().text;
          return out;
        }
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
  if (next != moves.size()) {
    out.problem = "there are moves after the end of the match";
    return out;
  }
  out.valid = true;
  out.places = m.Places();
  return out;
}

}  // namespace core
