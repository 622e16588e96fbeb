// The window's CPU scaler, which makes every changed picture at the
// window's size on hosts whose OpenGL is a software rasteriser, against a
// plain copy of the picture it writes (the least any way of showing it
// costs): the default 960x720 window (whole multiples across), full screen
// on a 1920x1080 display (1440x1080: blended across too), and a sprite
// moving over a still background at 960x720, where only the rows it
// touches are made again.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/frontend/window_scale.h"

namespace pc {
namespace {

constexpr int kWidth = 320, kHeight = 200;

Frame Noisy() {
  Frame frame{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
  uint32_t seed = 12345;
  for (uint32_t& p : frame.pixels) {
    seed = seed * 1103515245 + 12345;
    p = 0xFF000000u | (seed >> 8);
  }
  return frame;
}

void BM_CopyPicture(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint32_t> from(size_t(w) * h, 0xFF204080), to(size_t(w) * h);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations());  // pictures a second
}
BENCHMARK(BM_CopyPicture)->Args({960, 720})->Args({1440, 1080});

void BM_ScaleWholePicture(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Frame frame = Noisy();
  std::vector<uint32_t> out(size_t(w) * h);
  WindowScaler scaler;
  for (auto _ : state) {
    scaler.Scale(frame, w, h, out.data(), w);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScaleWholePicture)->Args({960, 720})->Args({1440, 1080});

// A 24x32 sprite a pixel further each frame: 32 of the 200 rows changed.
void BM_ScaleMovingSprite(benchmark::State& state) {
  Frame frame = Noisy();
  std::vector<uint32_t> out(960 * 720);
  std::vector<bool> changed(kHeight);
  for (int y = 80; y < 112; ++y) changed[size_t(y)] = true;
  WindowScaler scaler;
  scaler.Scale(frame, 960, 720, out.data(), 960);
  int x0 = 0;
  for (auto _ : state) {
    x0 = (x0 + 1) % (kWidth - 24);
    for (int y = 80; y < 112; ++y) frame.pixels[size_t(y) * kWidth + x0] ^= 0x00FFFFFF;
    benchmark::DoNotOptimize(scaler.ScaleChangedRows(frame, 960, 720, out.data(), 960, changed));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScaleMovingSprite);

}  // namespace
}  // namespace pc
