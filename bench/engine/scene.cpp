/*
 * Sets up and draws one sprite scene in two ways, through the engine and through SDL. Both take
 * their sprite pixels from ShapeGrid and their positions from SpriteX and SpriteY, so the two draw
 * the same shapes in the same places. EngineScene works on the engine's global slots and scroll
 * position, which its constructor fills and Frame updates before rendering; SdlScene keeps its own
 * surfaces and blits them in index order.
 */
#include "bench/engine/scene.h"

#include "engine/engine_state.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "engine/window.h"
#include "tests/engine/engine_test_helpers.h"

namespace engine_bench {
namespace {

uint8_t BackgroundColour(int x, int y) { return uint8_t((x ^ y) + 16); }

// A disc with a hole: transparent corners and a transparent centre.
void DrawRing(sprite_record::PixelGrid& grid, int n) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Doubled coordinates put the centre between pixels 15 and 16 (dx is -1 and 1) without
      // fractions. The colours below run from 32 to 231, so no ring pixel becomes the transparent
      // 0.
      int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      if (d < 31 * 31 && d > 9 * 9) grid.At(x, y) = uint8_t(32 + (n * 7 + x + y) % 200);
    }
  }
}

// Each row reaches from a left to a right end that move by a few pixels
// from row to row, as the outlines of drawn figures do; one pixel in nine
// inside is left out.
void DrawRagged(sprite_record::PixelGrid& grid, int n) {
  // Seeded from n alone, so a shape number gives the same pixels in both scenes.
  uint32_t state = 2654435761u * uint32_t(n);
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 16) % range);
  };
  for (int y = 0; y < kSize; ++y) {
    // left is 0 to 9 and right 22 to 31, so a row spans at least 14 pixels.
    int left = next(10), right = kSize - 1 - next(10);
    for (int x = left; x <= right; ++x)
      if (next(9) != 0) grid.At(x, y) = uint8_t(40 + (n * 13 + 3 * x + y) % 180);
  }
}

}  // namespace

sprite_record::PixelGrid ShapeGrid(Shapes shapes, int n) {
  sprite_record::PixelGrid grid(kSize, kSize);
  if (shapes == Shapes::kRings) {
    DrawRing(grid, n);
  } else {
    DrawRagged(grid, n);
  }
  return grid;
}

// x runs from -20 to 339 and y from -15 to 214, so sprites cross the edges of a 320x200 screen or
// miss it: sprite 7 lands at -9, 202.
int SpriteX(int i) { return (i * 53) % 360 - 20; }
int SpriteY(int i) { return (i * 31) % 230 - 15; }

EngineScene::EngineScene(Shapes shapes, uint8_t mode) {
  engine::OpenGraphics();
  engine::EnterGraphicsMode();
  engine_test::PaintBackground(BackgroundColour);
  for (int t = 0; t < 8; ++t)
    engine_test::PaintTile(t, [t](int u, int v) { return uint8_t(t * 20 + u + v); });
  engine::SetScrollArea(-64, -64, 639, 479);
  engine::TileBackground(0, 4, 2);
  for (int n = 1; n <= kShapes; ++n) engine_test::PlaceSprite(n, ShapeGrid(shapes, n));
  for (int i = 0; i < kSprites; ++i) {
    // Shapes count from 1, as 0 marks an empty slot; slot 8 takes shape 1 again.
    engine::SlotShape[i] = int16_t(1 + i % kShapes);
    engine::SlotY[i] = int16_t(SpriteY(i));
  }
  engine::SetBackgroundMode(mode);
  engine::RefreshPages = 0;
}

EngineScene::~EngineScene() { engine::CloseGraphics(); }

void EngineScene::RemoveSprites() { engine::SlotShape.fill(0); }

void EngineScene::Frame(int16_t scroll_x) {
  // Slots hold virtual positions: keep the screen positions the same.
  engine::ScrollX = scroll_x;
  for (int i = 0; i < kSprites; ++i) engine::SlotX[i] = int16_t(SpriteX(i) + scroll_x);
  engine::RenderFrame();
}

namespace {

Surface MakeSurface(int w, int h, SDL_Palette* palette) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8));
  SDL_SetSurfacePalette(s.get(), palette);
  return s;
}

// Rows are stepped by pitch, since SDL may pad them beyond w bytes.
void Fill(SDL_Surface* surface, int w, int h, auto colour) {
  SDL_LockSurface(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      static_cast<uint8_t*>(surface->pixels)[y * surface->pitch + x] = colour(x, y);
  SDL_UnlockSurface(surface);
}

}  // namespace

SdlScene::SdlScene(Shapes shapes, bool run_length) : palette_(SDL_AllocPalette(256)) {
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255};
  SDL_SetPaletteColors(palette_, colours, 0, 256);
  screen_ = MakeSurface(320, 200, palette_);
  background_ = MakeSurface(320, 200, palette_);
  Fill(background_.get(), 320, 200, BackgroundColour);
  for (int n = 0; n < kShapes; ++n) {
    sprites_[n] = MakeSurface(kSize, kSize, palette_);
    // The engine's shapes start at 1, hence n + 1: sprites_[0] holds shape 1.
    const sprite_record::PixelGrid grid = ShapeGrid(shapes, n + 1);
    Fill(sprites_[n].get(), kSize, kSize, [&grid](int x, int y) { return grid.At(x, y); });
    SDL_SetColorKey(sprites_[n].get(), SDL_TRUE, 0);
    if (run_length) SDL_SetSurfaceRLE(sprites_[n].get(), 1);
  }
}

SdlScene::~SdlScene() {
  // Members are destroyed only after this body, so the surfaces are released here to let go of the
  // palette first.
  for (Surface& s : sprites_) s.reset();
  background_.reset();
  screen_.reset();
  SDL_FreePalette(palette_);
}

void SdlScene::Frame() {
  SDL_BlitSurface(background_.get(), nullptr, screen_.get(), nullptr);
  for (int i = 0; i < kSprites; ++i) {
    // Made anew for each blit, because SDL writes the clipped rectangle back into it.
    SDL_Rect at{SpriteX(i), SpriteY(i), kSize, kSize};
    SDL_BlitSurface(sprites_[i % kShapes].get(), nullptr, screen_.get(), &at);
  }
}

}  // namespace engine_bench
