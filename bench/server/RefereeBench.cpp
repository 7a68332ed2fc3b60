// The referee's cost: match events checked against the rules core per second on one core. Two
// seats play whole matches through Referee::OnEvent (each roll drawn, each move, hand-over and
// finish checked) on a hand-driven scheduler, with a room that drops what it is sent.
#include <benchmark/benchmark.h>

#include "server/referee/Referee.h"

namespace {

using namespace ludo::server;
namespace rt = ludo::protocol::realtime;
using ludo::protocol::EventContent;

class NullRoom final : public RefereeRoom {
 public:
  void SendToMembers(const std::shared_ptr<const std::string>&, int) override { ++sent; }
  void SendToMember(int, const std::shared_ptr<const std::string>&) override { ++sent; }
  void Expel(int) override {}
  long sent = 0;
};

class NullSettlement final : public MatchSettlement {
 public:
  ludo::protocol::Result<StakeHold> HoldStakes(const StoredMatch&, const SettledMatch&) override {
    return StakeHold{true, {}};
  }
  ludo::protocol::Result<SettleOutcome> Settle(const StoredMatch&, const SettledMatch&) override {
    return SettleOutcome{SettleStatus::Settled, {}, {}};
  }
  ludo::protocol::Result<std::vector<StakeRefund>> Refund(const std::string&, std::string_view) override {
    return std::vector<StakeRefund>{};
  }
};

void BM_RefereeValidatedEvents(benchmark::State& state) {
  ManualScheduler clock;
  std::mutex lock;
  NullRoom room;
  NullSettlement settlement;
  TableTerms terms;
  terms.mode = 0;
  terms.seatsToFill = 2;
  std::uint64_t seed = 1;
  long events = 0;
  std::unique_ptr<Referee> referee;
  auto fresh = [&] {
    referee = std::make_unique<Referee>(room, clock, lock, settlement, nullptr, "bench", terms,
                                        std::vector<rt::FixedSeat>{{1, "A", "", -1, false}, {2, "B", "", -1, false}},
                                        RefereeSettings{}, seed++);
    referee->Start();
    for (int actor : {1, 2}) {
      referee->OnSeed(actor, {referee->Seats().matchId, std::string(64, 'a')});
      referee->OnEvent(actor, 179, EventContent::Int(0));
    }
  };
  fresh();
  for (auto _ : state) {
    const core::Match& m = referee->match();
    if (m.Over()) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
      continue;
    }
    int seat = m.TurnSeat();
    int actor = seat + 1;
    std::string s = std::to_string(seat);
    switch (m.phase()) {
      case core::Phase::Roll:
        referee->OnEvent(actor, 50, EventContent::Text("0;" + s));
        break;
      case core::Phase::Choose:
        referee->OnEvent(
            actor, 51, EventContent::Text(std::to_string(m.BotPawn()) + ";" + s + ";" + std::to_string(m.RollValue())));
        break;
      case core::Phase::Finish:
        referee->OnEvent(actor, 178, EventContent::Text(m.SeatId(seat)));
        break;
      case core::Phase::HandOver:
        referee->OnEvent(actor, 172, EventContent::Int(seat));
        break;
      case core::Phase::Over:
        break;
    }
    ++events;
  }
  state.SetItemsProcessed(events);
}
BENCHMARK(BM_RefereeValidatedEvents);

/// The same events refused: a move off its turn, checked and answered with an error.
void BM_RefereeRefusedEvent(benchmark::State& state) {
  ManualScheduler clock;
  std::mutex lock;
  NullRoom room;
  NullSettlement settlement;
  TableTerms terms;
  terms.seatsToFill = 2;
  Referee referee(room, clock, lock, settlement, nullptr, "bench", terms,
                  {{1, "A", "", -1, false}, {2, "B", "", -1, false}}, RefereeSettings{}, 7);
  referee.Start();
  for (int actor : {1, 2}) {
    referee.OnSeed(actor, {referee.Seats().matchId, std::string(64, 'a')});
    referee.OnEvent(actor, 179, EventContent::Int(0));
  }
  int off = referee.match().TurnSeat() == 0 ? 2 : 1;
  const EventContent move = EventContent::Text("0;" + std::to_string(off - 1) + ";6");
  for (auto _ : state) benchmark::DoNotOptimize(referee.OnEvent(off, 51, move));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefereeRefusedEvent);

}  // namespace
