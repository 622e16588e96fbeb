// The engine benchmark's scenes: 500 sprites of 32x32 pixels spread over
// the screen (some partly off it) over a full-screen STATIC picture or a
// SCROLLING tile background, drawn by RenderFrame on a headless PC, and the
// same pictures drawn by SDL2's blitter onto an 8-bit surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "tests/engine/engine_pc.h"
#include "tools/common/sprite_record.h"

namespace engine_bench {

inline constexpr int kSprites = 500;
inline constexpr int kSize = 32;
inline constexpr int kShapes = 8;

enum class Shapes {
  kRings,   // smooth discs with a hole: long opaque and transparent runs
  kRagged,  // blobs whose row ends jump from row to row, with a few holes
};

sprite_record::PixelGrid ShapeGrid(Shapes shapes, int n);
int SpriteX(int i);
int SpriteY(int i);

// The engine started in graphics mode with the scene's sprites in the
// slots; Frame draws one frame at the given horizontal scroll position
// (the slots keep their screen positions).
class EngineScene {
 public:
  EngineScene(Shapes shapes, uint8_t mode);
  ~EngineScene();
  void RemoveSprites();
  void Frame(int16_t scroll_x);

 private:
  engine_test::EnginePc machine_;
};

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The scene for SDL: the background blitted, then the 500 sprites with
// colour key 0, either as plain colour-keyed surfaces or run-length
// encoded ones (SDL_RLEACCEL).
class SdlScene {
 public:
  SdlScene(Shapes shapes, bool run_length);
  ~SdlScene();
  void Frame();
  const void* Pixels() const { return screen_->pixels; }

 private:
  SDL_Palette* palette_;
  Surface screen_, background_, sprites_[kShapes];
};

}  // namespace engine_bench
