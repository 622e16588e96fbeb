// The GIF recording's encoding of one frame on its writer thread, against
// the 70 frames a second the adapter shows: a view that changes everywhere
// (a textured scene turning by a pixel a frame) and a sprite moving over a
// still background.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "platform/frontend/gif_recorder.h"

namespace pc {
namespace {

constexpr int kWidth = 320, kHeight = 200;

// A 256-colour texture of small noisy tiles, shifted by `offset` columns.
Frame Textured(int offset, Nanos time) {
  Frame frame;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.time = time;
  frame.pixels.resize(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t u = uint32_t(x + offset), v = uint32_t(y);
      uint32_t index = ((u / 8 + v / 8) * 37 + (u * 7 + v * 13) % 11) & 0xFF;
      frame.pixels[size_t(y) * kWidth + x] = 0xFF000000u | index * 0x010203u;
    }
  }
  return frame;
}

Frame WithSprite(const Frame& background, int x0, Nanos time) {
  Frame frame = background;
  frame.time = time;
  for (int y = 80; y < 112; ++y) {
    for (int x = x0; x < x0 + 24; ++x) frame.pixels[size_t(y) * kWidth + x % kWidth] = 0xFFFFFF00;
  }
  return frame;
}

template <typename MakeFrame>
void EncodeFrames(benchmark::State& state, MakeFrame make) {
  std::string path = "/tmp/dospc-gif-bench-" + std::to_string(::getpid()) + ".gif";
  std::vector<Frame> frames;
  for (int i = 0; i < 64; ++i) frames.push_back(make(i, i * kSecond / 70));
  int64_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GifEncoder encoder(path);
    state.ResumeTiming();
    for (const Frame& frame : frames) encoder.Add(frame);
    encoder.Finish(frames.back().time + kSecond / 70);
    count += int64_t(frames.size());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(count);  // frames a second
}

void BM_GifChangingEverywhere(benchmark::State& state) {
  EncodeFrames(state, [](int i, Nanos t) { return Textured(i, t); });
}
BENCHMARK(BM_GifChangingEverywhere)->Unit(benchmark::kMillisecond);

void BM_GifMovingSprite(benchmark::State& state) {
  const Frame background = Textured(0, 0);
  EncodeFrames(state, [&](int i, Nanos t) { return WithSprite(background, 40 + 3 * i, t); });
}
BENCHMARK(BM_GifMovingSprite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pc
