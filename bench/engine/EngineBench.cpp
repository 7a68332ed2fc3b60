// Costs of the frame loop's building blocks that a whole match leans on: timed calls and tweens.
#include <benchmark/benchmark.h>

#include "engine/Clock.h"
#include "engine/Engine.h"

using namespace engine;

// One named timed call scheduled and fired through a component, as the turn logic does.
static void BM_InvokeAndFire(benchmark::State& state) {
  Engine e;
  EventDrivenClock clock(e);
  auto* c = e.CreateObject("o")->AddComponent<Component>();
  int fired = 0;
  for (auto _ : state) {
    c->Invoke("sendFinishTurnWithDelay", 1.0, [&] { ++fired; });
    clock.RunNext();
  }
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_InvokeAndFire);

// One pawn hop: a timed wait followed by a linear move, run to its end on the event-driven clock.
static void BM_HopTween(benchmark::State& state) {
  Engine e;
  EventDrivenClock clock(e);
  auto* c = e.CreateObject("pawn")->AddComponent<Component>();
  Vec2 at{};
  for (auto _ : state) {
    c->After(0.13, [&] {
      e.tweens().Move(c, {0, 0}, {48, 0}, 0.13, e.time(), [&](Vec2 p) { at = p; }, nullptr);
    });
    clock.RunNext();
    clock.RunNext();
  }
  benchmark::DoNotOptimize(at);
}
BENCHMARK(BM_HopTween);

// Building and tearing down a scene of 120 objects, as every match does.
static void BM_SceneOf120Objects(benchmark::State& state) {
  Engine e;
  e.scenes().Register("S", [](Engine& en) {
    GameObject* root = en.CreateObject("root");
    for (int i = 0; i < 120; ++i) en.CreateObject("child", root)->AddComponent<Component>();
  });
  for (auto _ : state) {
    e.scenes().LoadScene("S");
    e.Step(0);
  }
}
BENCHMARK(BM_SceneOf120Objects);
