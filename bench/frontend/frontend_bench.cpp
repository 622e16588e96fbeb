// Costs of the front ends' per-frame and per-sample work, and of machine
// time passing in a waiting headless program (timer ticks, keyboard).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/bios/bios.h"
#include "platform/frontend/picture.h"
#include "platform/frontend/speaker_synth.h"

namespace pc {
namespace {

// One second of a 1 kHz tone at 48 kHz, rendered in sound-device buffers.
void BM_SpeakerSynthSecond(benchmark::State& state) {
  for (auto _ : state) {
    SpeakerSynth synth(48000);
    synth.Change({0, 1193182.0 / 1193, true});
    std::vector<int16_t> out;
    out.reserve(48000);
    for (int i = 0; i < 48000 / 512; ++i) synth.RenderSamples(512, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(BM_SpeakerSynthSecond);

void BM_EnlargeTo4x3(benchmark::State& state) {
  Picture picture{320, 200, std::vector<uint32_t>(320 * 200, 0xFF204080)};
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] += uint32_t(i % 251);
  for (auto _ : state) benchmark::DoNotOptimize(EnlargeTo4x3(picture, int(state.range(0))));
}
BENCHMARK(BM_EnlargeTo4x3)->Arg(2)->Arg(4);

// A program idling through one minute of machine time on a virtual clock:
// about 1092 timer interrupts with the BIOS tick handler.
void BM_IdleMinuteOfTicks(benchmark::State& state) {
  for (auto _ : state) {
    Machine machine(std::make_unique<VirtualClock>());
    Bios bios(machine);
    while (machine.Now() < 60 * kSecond) machine.Idle();
    benchmark::DoNotOptimize(bios.TickCount());
  }
}
BENCHMARK(BM_IdleMinuteOfTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pc
