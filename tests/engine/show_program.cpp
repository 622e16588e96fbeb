// ENGSHOW.EXE: enters the engine's graphics mode, shows sprites of every
// draw style over a STATIC picture and then over a SCROLLING tiled window,
// and goes back to text mode. Its test checks the pictures the display
// showed.
#include "engine/engine_state.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"
#include "tests/engine/engine_test_helpers.h"
#include "tests/engine/show_scene.h"

namespace {

using namespace engine;

// Two frames, so that both display pages hold the picture, then time for
// the display to show it.
void ShowFrames() {
  RefreshPages = 2;
  RenderFrame();
  RenderFrame();
  rt::Delay(60);
}

void Main() {
  if (EngineError != 0) {
    rt::WriteLn(ErrorText().view());
    rt::Halt(1);
  }
  EnterGraphicsMode();
  engine_test::PaintBackground(show_scene::BackgroundAt);
  for (int n = 1; n <= show_scene::kSprites; ++n) {
    uint8_t style = 0;
    sprite_record::PixelGrid grid = show_scene::SpriteGrid(n, style);
    engine_test::PlaceSprite(n, grid, style);
  }
  int slot = 0;
  for (const show_scene::Slot& s : show_scene::kSlots) {
    SlotShape[slot] = int16_t(s.sprite);
    SlotX[slot] = s.x;
    SlotY[slot] = s.y;
    ++slot;
  }
  ShowFrames();

  for (int t = 0; t < 8; ++t)
    engine_test::PaintTile(t, [t](int u, int v) {
      return show_scene::TilePixel(t, u, v);
    });
  SetAnimationWindow(show_scene::kWinX1, show_scene::kWinY1,
                     show_scene::kWinX2, show_scene::kWinY2);
  SetScrollArea(0, 0, show_scene::kAreaRight, show_scene::kAreaBottom);
  TileBackground(0, 4, 2);
  SetOuterTile(show_scene::kOuterTile);
  SetBackgroundMode(SCROLLING);
  ScrollX = show_scene::kScrollX;
  ScrollY = show_scene::kScrollY;
  ShowFrames();

  CloseGraphics();
  rt::WriteLn(ErrorText().view());
  rt::Delay(30);  // the text screen is shown
}

}  // namespace

PC_PROGRAM(0x100, Main, engine::OpenGraphics)
