// TXTSHOW.EXE: text in the built-in font and in a colour font (COLOUR.FNT
// from the current directory) written into the background and into both
// display pages, text sprites moving over a picture of grey bands, one of
// them drawn as a shadow, and a fade to black and back.
#include <string_view>

#include "engine/draw.h"
#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/frame.h"
#include "engine/palette.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

namespace {

using namespace engine;

constexpr int kFrames = 30;

// Rows of 13 pixels in the greys 16..31.
void PaintBands() {
  for (int16_t y = 0; y < 200; ++y) {
    BackgroundColour = uint8_t(16 + y / 13);
    DrawBackgroundLine(0, y, 319, y);
  }
}

void MakeSprites() {
  TextInk = TextPaper = 15;
  WriteText(8, 8, "BUILT-IN FONT");
  LoadFont("COLOUR.FNT");
  WriteText(8, 20, "AB");
  TextToSprite("AB", 2);
  LoadFont("");
  TextInk = 14;
  TextPaper = 1;
  TextToSprite("MOVING", 1);
  TextInk = TextPaper = 12;
  TextVertical = 1;
  TextToSprite("DOWN", 3);
  TextVertical = 0;
  TextToSprite("SHADOW", 4);
  rt::PokeB(SpriteSeg[4], 41, 3);  // drawn as ShadowShape
}

void Show(int slot, int sprite, int x, int y) {
  SlotShape[slot] = int16_t(sprite);
  SlotX[slot] = int16_t(x);
  SlotY[slot] = int16_t(y);
}

void ShowMain() {
  if (EngineError != 0) rt::Halt(1);
  EnterGraphicsMode();
  const PaletteData picture_palette = CurrentPalette;
  SetPalette(picture_palette, true);
  PaintBands();
  MakeSprites();
  if (EngineError != 0) rt::Halt(2);
  SetAnimationWindow(0, 0, 319, 159);  // rows 160..199 keep page text
  RefreshPages = 2;
  SetCycleTime(40);
  Show(1, 3, 200, 40);
  Show(2, 4, 100, 150);
  Show(3, 2, 250, 120);
  for (int frame = 0; frame < kFrames; ++frame) {
    Show(0, 1, 10 + 4 * frame, 100);
    RenderFrame();
    if (frame == 1) {  // both pages are whole now: text into each
      TextInk = TextPaper = 15;
      WriteTextToPage(8, 185, 0, "PAGE");
      WriteTextToPage(8, 185, 1, "PAGE");
    }
  }
  PaletteData black{};
  FadeToPalette(black, 20);
  FadeToPalette(picture_palette, 20);
  rt::Delay(100);
  CloseGraphics();
}

}  // namespace

PC_PROGRAM(0x1000, ShowMain, engine::OpenGraphics)
