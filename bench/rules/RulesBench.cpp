// The bare rules (move check and move score) against a whole match through the full scene.
#include <benchmark/benchmark.h>

#include "../../tests/unit/scenes/MatchFixture.h"
#include "scenes/MatchRunner.h"

namespace {

void BM_CheckIfCanMove(benchmark::State& state) {
  testing_support::Match m(4);
  auto* pawn = m.Pawn(0, 0);
  m.Place(pawn, 20);
  int roll = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pawn->CanMove(roll));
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
  for (auto _ : state) {
    settings.seed = seed++;
    benchmark::DoNotOptimize(scenes::MatchRunner::Run(settings).rolls);
  }
}
BENCHMARK(BM_WholeMatchFourSeatClassic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
