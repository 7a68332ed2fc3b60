/*
 * Times three CPU costs of drawing and sound: walking a running scene into a draw list, painting
 * single sprites, and synthesising the clips. The scene case plays a seeded match forward on a
 * virtual clock before its timed loop, so the figure holds the walk alone. The other two make
 * their output afresh inside the loop.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "render/SceneWalker.h"
#include "render/art/PixelCanvas.h"
#include "render/art/SoundSynth.h"
#include "render/art/SpritePainter.h"
#include "scenes/GameScene.h"
#include "scenes/OfflineMatch.h"

namespace {

// The draw list of the four-seat demo match 15 seconds in: what every frame walks.
void BM_CollectDrawList(benchmark::State& state) {
  engine::Log::SetSink(nullptr);
  engine::Engine e;
  // Seeded before the match starts, so the draws it takes from this generator repeat from run to
  // run.
  e.random().Seed(2);
  scenes::RegisterGameScene(e);
  scenes::OfflineMatchOptions match;
  match.localAutoPlay = true;
  scenes::OfflineMatch::Start(e, match);
  engine::VirtualClock clock(e);
  // The clock is not advanced again, so each iteration walks the scene as it stood at this moment.
  clock.Advance(15);
  std::vector<render::DrawItem> items;
  for (auto _ : state) {
    render::SceneWalker::Collect(e, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = double(items.size());
  e.DestroyAllNow();
}
BENCHMARK(BM_CollectDrawList);

// Painting one key's art at a size: paid once per key and size, then the texture is reused.
void BM_PaintSprite(benchmark::State& state, const char* key, int size) {
  for (auto _ : state) {
    // The canvas is made inside the loop, so its allocation counts in the time.
    render::PixelCanvas canvas(size, size);
    render::SpritePainter::Paint(key, canvas);
    benchmark::DoNotOptimize(canvas.data());
  }
}
BENCHMARK_CAPTURE(BM_PaintSprite, board_720, "board", 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintSprite, avatar_112, "avatar:3", 112)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintSprite, pawn_36, "pawn", 36)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintSprite, dice_84, "dice_face:6", 84)->Unit(benchmark::kMillisecond);

void BM_SynthesiseAllClips(benchmark::State& state) {
  for (auto _ : state)
    for (auto clip : render::SoundSynth::Clips()) benchmark::DoNotOptimize(render::SoundSynth::Make(clip).data());
}
BENCHMARK(BM_SynthesiseAllClips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
