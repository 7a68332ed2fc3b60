// The rules core alone (move check, move score, a whole bot match) against the pawn components that
// ask it and a whole match through the full scene.
#include <benchmark/benchmark.h>

#include "../../tests/unit/scenes/MatchFixture.h"
#include "core/BotMatch.h"
#include "core/Match.h"
#include "scenes/MatchRunner.h"

namespace {

// Asks the pawn component about one pawn on square 20. BM_CoreCanMove puts the same question to
// the bare core, so the gap between the two is what the component layer adds.
void BM_CheckIfCanMove(benchmark::State& state) {
  testing_support::Match m(4);
  auto* pawn = m.Pawn(0, 0);
  m.Place(pawn, 20);
  int roll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pawn->CanMove(roll));
    // Steps through 1 to 6 and wraps: 5 % 6 + 1 is 6, then 6 % 6 + 1 is 1.
    roll = roll % 6 + 1;
  }
}
BENCHMARK(BM_CheckIfCanMove);

void BM_GetMoveScore(benchmark::State& state) {
  testing_support::Match m(4);
  auto* pawn = m.Pawn(0, 0);
  m.Place(pawn, 20);
  m.TurnTo(0);
  int roll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pawn->GetMoveScore(roll));
    roll = roll % 6 + 1;
  }
}
BENCHMARK(BM_GetMoveScore);

void BM_WholeMatchFourSeatClassic(benchmark::State& state) {
  engine::Log::SetSink(nullptr);
  scenes::MatchRunner::Settings settings;
  settings.games = 1;
  uint64_t seed = 1;
  uint64_t rolls = 0;
  for (auto _ : state) {
    // Each iteration plays a match with the next seed, so the time is a mean over different
    // matches rather than one match repeated.
    settings.seed = seed++;
    rolls += scenes::MatchRunner::Run(settings).rolls;
  }
  // kIsRate divides the summed rolls by the measured time, which lets matches of unequal length be
  // compared.
  state.counters["rolls_per_s"] = benchmark::Counter(static_cast<double>(rolls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatchFourSeatClassic)->Unit(benchmark::kMicrosecond);

// Unwraps the result unchecked, so the setup must be one that Create accepts.
core::Match FourSeatCore() {
  core::MatchSetup setup = core::BotMatch::OfflineSetup(core::Mode::Classic, 4);
  return core::Match::Create(setup).value();
}

void BM_CoreCanMove(benchmark::State& state) {
  core::Match m = FourSeatCore();
  m.SetUpPawn(0, 0, 20);
  int roll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.CanMove(0, 0, roll));
    roll = roll % 6 + 1;
  }
}
BENCHMARK(BM_CoreCanMove);

void BM_CoreMoveScore(benchmark::State& state) {
  core::Match m = FourSeatCore();
  m.SetUpPawn(0, 0, 20);
  int roll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.MoveScore(0, 0, roll));
    roll = roll % 6 + 1;
  }
}
BENCHMARK(BM_CoreMoveScore);

void BM_CoreWholeMatchFourSeatClassic(benchmark::State& state) {
  core::BotMatch::Settings settings;
  // The setup is built once outside the loop; just the dice seed changes from match to match.
  settings.setup = core::BotMatch::OfflineSetup(core::Mode::Classic, 4);
  settings.autoSeats = {0};
  uint64_t seed = 1;
  uint64_t rolls = 0;
  for (auto _ : state) {
    settings.diceSeed = seed++;
    rolls += core::BotMatch::Play(settings).rolls;
  }
  state.counters["rolls_per_s"] = benchmark::Counter(static_cast<double>(rolls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreWholeMatchFourSeatClassic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
