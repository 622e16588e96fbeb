// RenderFrame with 500 transparent 32x32 sprites over a full-screen STATIC
// background and over a SCROLLING tile background (aligned and unaligned
// scroll positions), headless with pacing off; and the same scene drawn by
// SDL2's blitter onto an 8-bit surface: the background blitted, then 500
// colour-keyed sprites.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine_state.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "engine/window.h"
#include "tests/engine/engine_pc.h"
#include "tests/engine/engine_test_helpers.h"

namespace {

constexpr int kSprites = 500;
constexpr int kSize = 32;

// A disc with a hole: transparent corners and a transparent centre.
sprite_record::PixelGrid SpriteGrid(int n) {
  sprite_record::PixelGrid grid(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      if (d < 31 * 31 && d > 9 * 9) grid.At(x, y) = uint8_t(32 + (n * 7 + x + y) % 200);
    }
  }
  return grid;
}

// Spread over the screen; some reach beyond its edges.
int SpriteX(int i) { return (i * 53) % 360 - 20; }
int SpriteY(int i) { return (i * 31) % 230 - 15; }

uint8_t BackgroundColour(int x, int y) { return uint8_t((x ^ y) + 16); }

class EngineScene {
 public:
  EngineScene() {
    engine::OpenGraphics();
    engine::EnterGraphicsMode();
    engine_test::PaintBackground(BackgroundColour);
    for (int t = 0; t < 8; ++t)
      engine_test::PaintTile(t, [t](int u, int v) { return uint8_t(t * 20 + u + v); });
    engine::SetScrollArea(-64, -64, 639, 479);
    engine::TileBackground(0, 4, 2);
    for (int n = 1; n <= 8; ++n) engine_test::PlaceSprite(n, SpriteGrid(n));
    for (int i = 0; i < kSprites; ++i) {
      engine::SlotShape[i] = int16_t(1 + i % 8);
      engine::SlotX[i] = int16_t(SpriteX(i));
      engine::SlotY[i] = int16_t(SpriteY(i));
    }
  }
  ~EngineScene() { engine::CloseGraphics(); }

 private:
  engine_test::EnginePc machine_;
};

void RunEngine(benchmark::State& state, uint8_t mode, int16_t scroll_x,
               bool with_sprites = true) {
  EngineScene scene;
  if (!with_sprites) engine::SlotShape.fill(0);
  engine::SetBackgroundMode(mode);
  engine::RefreshPages = 0;
  for (auto _ : state) {
    // Slots hold virtual positions: keep the screen positions the same.
    engine::ScrollX = scroll_x;
    for (int i = 0; i < kSprites; ++i)
      engine::SlotX[i] = int16_t(SpriteX(i) + scroll_x);
    engine::RenderFrame();
  }
}

void BM_RenderFrameStatic(benchmark::State& state) {
  RunEngine(state, engine::STATIC, 0);
}
void BM_RenderFrameScrollingAligned(benchmark::State& state) {
  RunEngine(state, engine::SCROLLING, 16);
}
void BM_RenderFrameScrollingUnaligned(benchmark::State& state) {
  RunEngine(state, engine::SCROLLING, 17);
}
// The background step and the flip alone, for comparison.
void BM_RenderFrameNoSprites(benchmark::State& state) {
  RunEngine(state, engine::SCROLLING, 17, false);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface MakeSurface(int w, int h, SDL_Palette* palette) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8));
  SDL_SetSurfacePalette(s.get(), palette);
  return s;
}

void BM_SdlBlitFrame(benchmark::State& state) {
  SDL_Palette* palette = SDL_AllocPalette(256);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255};
  SDL_SetPaletteColors(palette, colours, 0, 256);

  Surface screen = MakeSurface(320, 200, palette);
  Surface background = MakeSurface(320, 200, palette);
  SDL_LockSurface(background.get());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      static_cast<uint8_t*>(background->pixels)[y * background->pitch + x] =
          BackgroundColour(x, y);
  SDL_UnlockSurface(background.get());

  Surface sprites[8];
  for (int n = 0; n < 8; ++n) {
    sprites[n] = MakeSurface(kSize, kSize, palette);
    sprite_record::PixelGrid grid = SpriteGrid(n + 1);
    SDL_LockSurface(sprites[n].get());
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        static_cast<uint8_t*>(sprites[n]->pixels)[y * sprites[n]->pitch + x] =
            grid.At(x, y);
    SDL_UnlockSurface(sprites[n].get());
    SDL_SetColorKey(sprites[n].get(), SDL_TRUE, 0);
  }

  for (auto _ : state) {
    SDL_BlitSurface(background.get(), nullptr, screen.get(), nullptr);
    for (int i = 0; i < kSprites; ++i) {
      SDL_Rect at{SpriteX(i), SpriteY(i), kSize, kSize};
      SDL_BlitSurface(sprites[i % 8].get(), nullptr, screen.get(), &at);
    }
    benchmark::DoNotOptimize(screen->pixels);
  }
  SDL_FreePalette(palette);
}

BENCHMARK(BM_RenderFrameStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameScrollingAligned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameScrollingUnaligned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameNoSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
