// RenderFrame on the benchmark's scenes (bench/engine/scene.h), headless
// with pacing off, over a STATIC picture and a SCROLLING background at an
// aligned and an unaligned scroll position; and the same scenes drawn by
// SDL2's blitter with colour-keyed and with run-length encoded sprites.
#include <benchmark/benchmark.h>

#include "bench/engine/scene.h"
#include "engine/engine_state.h"

namespace {

using engine_bench::Shapes;

void BM_RenderFrame(benchmark::State& state, Shapes shapes, uint8_t mode, int16_t scroll_x) {
  engine_bench::EngineScene scene(shapes, mode);
  for (auto _ : state) scene.Frame(scroll_x);
}

// The background step and the flip alone, for comparison.
void BM_RenderFrameNoSprites(benchmark::State& state, uint8_t mode) {
  engine_bench::EngineScene scene(Shapes::kRings, mode);
  scene.RemoveSprites();
  for (auto _ : state) scene.Frame(17);
}

void BM_SdlBlitFrame(benchmark::State& state, Shapes shapes, bool run_length) {
  engine_bench::SdlScene scene(shapes, run_length);
  for (auto _ : state) {
    scene.Frame();
    benchmark::DoNotOptimize(scene.Pixels());
  }
}

#define ENGINE_BENCH(...) BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMicrosecond)
ENGINE_BENCH(BM_RenderFrame, RingsStatic, Shapes::kRings, engine::STATIC, 0);
ENGINE_BENCH(BM_RenderFrame, RingsScrollingAligned, Shapes::kRings, engine::SCROLLING, 16);
ENGINE_BENCH(BM_RenderFrame, RingsScrollingUnaligned, Shapes::kRings, engine::SCROLLING, 17);
ENGINE_BENCH(BM_RenderFrame, RaggedStatic, Shapes::kRagged, engine::STATIC, 0);
ENGINE_BENCH(BM_RenderFrame, RaggedScrollingUnaligned, Shapes::kRagged, engine::SCROLLING, 17);
ENGINE_BENCH(BM_RenderFrameNoSprites, Static, engine::STATIC);
ENGINE_BENCH(BM_RenderFrameNoSprites, ScrollingUnaligned, engine::SCROLLING);
ENGINE_BENCH(BM_SdlBlitFrame, RingsColourKey, Shapes::kRings, false);
ENGINE_BENCH(BM_SdlBlitFrame, RingsRle, Shapes::kRings, true);
ENGINE_BENCH(BM_SdlBlitFrame, RaggedColourKey, Shapes::kRagged, false);
ENGINE_BENCH(BM_SdlBlitFrame, RaggedRle, Shapes::kRagged, true);

}  // namespace

BENCHMARK_MAIN();
