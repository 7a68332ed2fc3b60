// The referee's cost: match events checked against the rules core per second on one core. Two
// seats play whole matches through Referee::OnEvent (each roll drawn, each move, hand-over and
// finish checked) on a hand-driven scheduler, with a room that drops what it is sent; and the same
// with the seat clock on real timers (the room's loop, or the scheduler's thread).
#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "server/net/AsioScheduler.h"
#include "server/net/LoopTimers.h"
#include "server/referee/Referee.h"

namespace {

using namespace ludo::server;
namespace rt = ludo::protocol::realtime;
using ludo::protocol::EventContent;

class NullRoom final : public RefereeRoom {
 public:
  void SendToMembers(const std::shared_ptr<const std::string>&, int) override { ++sent; }
  void SendToMember(int, const std::shared_ptr<const std::string>&) override { ++sent; }
  void Expel(int, std::string_view) override {}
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

/// Two seats play whole matches through OnEvent, each call under the rooms' lock as the realtime
/// service makes it; `turn` runs after each event (the network loop's turn that follows it).
void PlayMatches(benchmark::State& state, Scheduler& clock, const RefereeSettings& settings,
                 const std::function<void()>& turn) {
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
    std::lock_guard guard(lock);
    referee.reset();
    referee = std::make_unique<Referee>(room, clock, lock, settlement, nullptr, "bench", terms,
                                        std::vector<rt::FixedSeat>{{1, "A", "", -1, false}, {2, "B", "", -1, false}},
                                        settings, seed++);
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
    {
      std::lock_guard guard(lock);
      switch (m.phase()) {
        case core::Phase::Roll:
          referee->OnEvent(actor, 50, EventContent::Text("0;" + s));
          break;
        case core::Phase::Choose:
          referee->OnEvent(
              actor, 51,
              EventContent::Text(std::to_string(m.BotPawn()) + ";" + s + ";" + std::to_string(m.RollValue())));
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
    }
    if (turn) turn();
    ++events;
  }
  std::lock_guard guard(lock);
  referee.reset();
  state.SetItemsProcessed(events);
}

void BM_RefereeValidatedEvents(benchmark::State& state) {
  ManualScheduler clock;
  PlayMatches(state, clock, RefereeSettings{}, nullptr);
}
BENCHMARK(BM_RefereeValidatedEvents);

/// The seat clock moved at every step, as ludo-server runs it: on the network loop of the room
/// (the loop polled after each event), or on the calls of the scheduler's own timer thread. CPU
/// of the whole process, that thread's included.
void BM_RefereeClockOnTheRoomsLoop(benchmark::State& state) {
  boost::asio::io_context loop;
  AsioScheduler fallback;
  RunsLoop(&loop);
  RefereeSettings settings;
  settings.timers = LoopTimerSource(fallback);
  auto work = boost::asio::make_work_guard(loop);
  PlayMatches(state, fallback, settings, [&loop] { loop.poll(); });
  RunsLoop(nullptr);
}
BENCHMARK(BM_RefereeClockOnTheRoomsLoop)->MeasureProcessCPUTime()->UseRealTime();

void BM_RefereeClockOnTheSchedulersThread(benchmark::State& state) {
  boost::asio::io_context loop;
  AsioScheduler scheduler;
  auto work = boost::asio::make_work_guard(loop);
  PlayMatches(state, scheduler, RefereeSettings{}, [&loop] { loop.poll(); });
}
BENCHMARK(BM_RefereeClockOnTheSchedulersThread)->MeasureProcessCPUTime()->UseRealTime();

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
  // Picks the actor who is not on turn. With seat 0 to play that is actor 2, and the text below
  // becomes "0;1;6", which names the sender's own seat.
  int off = referee.match().TurnSeat() == 0 ? 2 : 1;
  // Built once before the loop, so the time covers the referee's answer and not the making of the
  // text.
  const EventContent move = EventContent::Text("0;" + std::to_string(off - 1) + ";6");
  for (auto _ : state) benchmark::DoNotOptimize(referee.OnEvent(off, 51, move));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefereeRefusedEvent);

}  // namespace
