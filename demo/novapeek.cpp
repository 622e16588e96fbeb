// novapeek: the sprite engine's what's-new demonstration. A fixed, timed
// script shows text sprites in an animation window over a scrolling tiled
// background, narrows and widens the window, adds feature lines one by one,
// then lets the user scroll and resize the window until quitting; a closing
// page fades in and waits for a key.
#include <array>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/frame.h"
#include "engine/palette.h"
#include "engine/sprites.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

using namespace engine;

namespace {

// ---- Demo state --------------------------------------------------------------

uint8_t LastKey = 0;
// Has two meanings by phase: while PlaceLine is filling lines it is the next free slot, but
// MoveTextBlock takes it as the last slot in use. Code that switches from one to the other has to
// adjust it by one.
int16_t CurrentSlot = 100;
int16_t TextX = 0, TextY = 0;
struct Corners {
  int16_t x1, y1, x2, y2;
};
// Holds the window as it was before the first narrowing step. Every step is computed from it and
// not from the current window, so steps cannot add up wrongly.
Corners StartWindow{};
PaletteData DarkPalette{};
PaletteData DemoPalette{};

constexpr uint8_t kEscape = 0x1B;

// ---- Helpers -------------------------------------------------------------------

int16_t fh() { return FontHeight; }

void ClearTextScreen() {
  pc::Registers r;
  r.ax = 0x0600;  // scroll the whole window up: clear it
  // BH = 07h is the attribute for the cleared cells. CX = 0 and DX = 184Fh give the corners, row 0
  // column 0 to row 24 column 79, so all of an 80x25 screen is covered.
  r.bx = 0x0700;
  r.cx = 0x0000;
  r.dx = 0x184F;
  rt::Intr(0x10, r);
  // Clearing the registers also sets DX and BH to 0, which the cursor call reads as row 0, column
  // 0 on page 0. With the old DX the cursor would go to the bottom right corner.
  r = {};
  r.ax = 0x0200;  // cursor home
  rt::Intr(0x10, r);
}

// Tests EngineError, so call it straight after the load that `name` belongs to; it returns only
// when there was no error.
void ReportLoadFailure(std::string_view name) {
  if (EngineError == 0) return;
  CloseGraphics();
  rt::WriteLn(std::string("Couldn't access file ") + std::string(name) +
              " : " + ErrorText().str());
  rt::Halt(1);
}

void Beep() {
  rt::Sound(200);
  rt::Delay(50);
  rt::NoSound();
}

void FillSlot(int16_t slot, int16_t shape, int16_t x, int16_t y) {
  SlotShape[slot] = shape;
  SlotX[slot] = x;
  SlotY[slot] = y;
}

// The next slot of the text block at the pen, then the pen moves down.
void PlaceLine(int16_t shape, int16_t advance) {
  FillSlot(CurrentSlot, shape, TextX, TextY);
  TextY += advance;
  ++CurrentSlot;
}

// Moves slots 100 to CurrentSlot inclusive, but not the pen in TextX and TextY. Whoever adds lines
// after a vertical move must first take the pen from a slot again.
void MoveTextBlock(int16_t dx, int16_t dy) {
  for (int16_t slot = 100; slot <= CurrentSlot; ++slot) {
    SlotX[slot] += dx;
    SlotY[slot] += dy;
  }
}

// The window of the narrowing sequence, k steps of 4 pixels in from each
// side of the window the sequence started with.
void NarrowWindow(int16_t k) {
  // With a start window of x 16 to 315, k = 1 gives 20 to 311 and k = 20 gives 96 to 235; the rows
  // stay the same.
  SetAnimationWindow(StartWindow.x1 + 4 * k, StartWindow.y1,
                     StartWindow.x2 - 4 * k, StartWindow.y2);
  RefreshPages = 2;
  rt::Delay(100);
  RenderFrame();
}

// ---- The script ------------------------------------------------------------------

void LoadData() {
  ClearTextScreen();
  rt::WriteLn("Please wait while I'm loading the font FIRE.FNT ...");
  SetBackgroundMode(SCROLLING);
  SetScrollArea(-100, -100, 500, 300);
  TileBackground(1, 2, 2);
  LoadFont("FIRE.FNT");
  ReportLoadFailure("FIRE.FNT");
  LoadPalette("FIRE.PAL", 0, DemoPalette);
  ReportLoadFailure("FIRE.PAL");
}

// Sprites 1 and 7 are made before the second LoadFont call, while the font from LoadData is
// loaded; the order of these lines decides which text gets which font. Sprite 7 is kept back as
// the second headline for slot 100.
void MakeIntroSprites() {
  TextToSprite("What's new in V1.2?", 1);
  TextToSprite("Let's demonstrate it!", 7);
  LoadFont("");
  TextToSprite("There are some minor changes & enhancements,", 2);
  TextToSprite("which I won't discuss here.", 3);
  TextToSprite("The most eye-catching new feature is the", 4);
  TextToSprite("possibility of an animation window, like this one.", 5);
  TextToSprite("You may resize it any time you want to:", 6);
}

void EnterGraphicsAndLoadTiles() {
  EnterGraphicsMode();
  LoadTiles("NOVAPEEK.LIB", 0);
  if (EngineError != 0) {
    CloseGraphics();
    rt::WriteLn("Couldn't access file NOVAPEEK.LIB : " + ErrorText().str());
    rt::Halt(1);
  }
}

void SetUpScreen() {
  SetCycleTime(40);
  SetPalette(DemoPalette, true);
  SetAnimationWindow(16, 4, 315, 171);
  BackgroundColour = 66;
  FillBackground(66);
  // Applies to the label beside the window only; it is set back to 0 at once so that later text
  // runs horizontally.
  TextVertical = 1;
  WriteText(2, 2, "NOVAPEEK.EXE");
  TextVertical = 0;
}

// Lays out the headline in slot 100 and five lines in slots 101 to 105, then lifts them all one
// pixel per frame. With WinY1 = 4 the headline starts at y = 154 and stops at 54 after 100 frames.
void RiseTextBlock() {
  TextX = WinX1 + 7;
  TextY = WinY1 + 150;
  FillSlot(100, 1, TextX + 10, TextY);
  TextY += 16;
  CurrentSlot = 101;
  PlaceLine(2, fh() + 2);
  PlaceLine(3, fh() + 8);
  PlaceLine(4, fh() + 2);
  PlaceLine(5, fh() + 2);
  PlaceLine(6, fh() + 2);
  // The five PlaceLine calls left it at 106; MoveTextBlock would otherwise move a slot that holds
  // no line.
  CurrentSlot = 105;  // the last slot filled
  RenderFrame();
  for (int i = 0; i < 100; ++i) {
    MoveTextBlock(0, -1);
    RenderFrame();
  }
}

void ShowWindowResizing() {
  rt::Delay(15000);
  SlotShape[100] = 7;
  RenderFrame();
  rt::Delay(5000);
  StartWindow = {WinX1, WinY1, WinX2, WinY2};
  for (int16_t k = 1; k <= 20; ++k) NarrowWindow(k);
  rt::Delay(2000);
  for (int i = 0; i < 100; ++i) {
    MoveTextBlock(1, 0);
    RenderFrame();
  }
  // As many steps left as there were right, so each slot ends at its old x and TextX still fits
  // the block.
  for (int i = 0; i < 100; ++i) {
    MoveTextBlock(-1, 0);
    RenderFrame();
  }
  // The window already stands at step 20, so widening begins at 19 and ends at 0, the start
  // window.
  for (int16_t k = 19; k >= 0; --k) NarrowWindow(k);
  SetAnimationWindow(StartWindow.x1, StartWindow.y1, StartWindow.x2,
                     StartWindow.y2);
  RefreshPages = 2;
  SlotShape[100] = 1;
  RenderFrame();
  rt::Delay(2000);
}

void ShowAndWait() {
  RenderFrame();
  rt::Delay(2000);
}

// Gives new text to sprite numbers 2 to 6, which slots 101 to 105 already show, so these lines
// change in place. From sprite 7 on, lines need new slots. Number 7 is free for reuse because slot
// 100 is back on sprite 1.
void ShowFeatureLines() {
  TextInk = TextPaper = 14;
  TextToSprite("- loadable fonts, monochrome or color", 2);
  ShowAndWait();
  TextToSprite("- convert textstrings to sprites (like now)", 3);
  ShowAndWait();
  TextToSprite("- optional data compression for all", 4);
  TextToSprite("  external data files", 5);
  ShowAndWait();
  TextToSprite("- optional clipping for each individual sprite", 6);
  ShowAndWait();

  for (int i = 0; i < 45; ++i) {
    ScrollY += 1;
    RenderFrame();
  }
  rt::Delay(2000);

  TextToSprite("- faster than ever! (This demo is slowed down)", 7);
  // The pen still has the position from before the block rose, so it is set anew below the last
  // line, slot 105. The increment then turns CurrentSlot into the next free slot, 106, as
  // PlaceLine expects.
  TextY = SlotY[CurrentSlot] + fh() + 2;
  ++CurrentSlot;
  PlaceLine(7, fh() + 2);
  ShowAndWait();

  TextToSprite("- use the debugger (internal or external one)", 8);
  TextToSprite("  to single-step your program in graphic mode", 9);
  PlaceLine(8, fh() + 2);
  PlaceLine(9, fh() + 2);
  ShowAndWait();

  TextToSprite("- decide yourself which text/lines/pixels shall", 10);
  TextToSprite("  be clipped to the animation window", 11);
  PlaceLine(10, fh() + 2);
  PlaceLine(11, fh() + 8);
  RenderFrame();
  TextInk = TextPaper = 15;
  rt::Delay(2000);

  TextToSprite("Now try it out yourself!", 12);
  TextToSprite("Use E to scroll around, I   i to resize", 13);
  TextToSprite("   S D                 J K j k", 14);
  TextToSprite("    X                   M   m", 15);
  PlaceLine(12, fh() + 5);
  PlaceLine(13, fh() + 2);
  PlaceLine(14, fh() + 2);
  PlaceLine(15, fh() + 5);

  TextToSprite("These two sprites are not identical -find out!", 16);
  PlaceLine(16, fh() + 2);
  // Sprite 16 is now in slot 115 and, one line lower, in slot 0. Slot 0 lies outside the block's
  // range, so ShowClosingPage has to empty it separately.
  FillSlot(0, 16, TextX, TextY);
}

void ShowKeyHelp() {
  SetClipSlot(99);
  TextInk = TextPaper = 9;
  WriteText(5, WinY2 + 50, "Use E,S,D,X to scroll around, I,J,K,M/i,j,k,m");
  WriteText(5, WinY2 + 59, "to resize, <ESC> to quit.");
  RefreshPages = 2;
  RenderFrame();
}

// ---- Interactive phase -------------------------------------------------------------

int16_t WindowHeight() { return WinY2 - WinY1 + 1; }
int16_t WindowWidth() { return WinX2 - WinX1 + 1; }

// Moves one window edge, or beeps when the move is refused.
void ResizeWindow(bool refused, int16_t x1, int16_t y1, int16_t x2,
                  int16_t y2) {
  if (refused) {
    Beep();
  } else {
    SetAnimationWindow(x1, y1, x2, y2);
  }
}

// Small i, j, k, m move the top and left edges, capitals the bottom and right ones, by 1 row or 4
// pixels. The refusal tests look at the window before the move: a width of 36 may still shrink to
// 32, but 32 may not shrink further, and WinX2 = 315 may grow to 319 but no more.
void ActOnKey(uint8_t key) {
  switch (key) {
    case 'E': case 'e': ScrollY -= 10; break;
    case 'X': case 'x': ScrollY += 10; break;
    case 'S': case 's': ScrollX -= 10; break;
    case 'D': case 'd': ScrollX += 10; break;
    case 'i': ResizeWindow(WinY1 == 0, WinX1, WinY1 - 1, WinX2, WinY2); break;
    case 'm': ResizeWindow(WindowHeight() <= 32, WinX1, WinY1 + 1, WinX2, WinY2); break;
    case 'j': ResizeWindow(WinX1 < 4, WinX1 - 4, WinY1, WinX2, WinY2); break;
    case 'k': ResizeWindow(WindowWidth() <= 32, WinX1 + 4, WinY1, WinX2, WinY2); break;
    case 'I': ResizeWindow(WindowHeight() <= 32, WinX1, WinY1, WinX2, WinY2 - 1); break;
    case 'M': ResizeWindow(WinY2 >= 199, WinX1, WinY1, WinX2, WinY2 + 1); break;
    case 'J': ResizeWindow(WindowWidth() <= 32, WinX1, WinY1, WinX2 - 4, WinY2); break;
    case 'K': ResizeWindow(WinX2 + 4 > 319, WinX1, WinY1, WinX2 + 4, WinY2); break;
    default: break;
  }
}

bool QuitKey(uint8_t key) { return key == 'Q' || key == 'q' || key == kEscape; }

// The letters are exactly those ActOnKey handles. A key added there must be added here too, or its
// effect stays unseen until another key draws a frame.
bool DrawsFrame(uint8_t key) {
  return key != 0 && std::string_view("IJKMijkmESDXesdx").find(char(key)) !=
                         std::string_view::npos;
}

void InteractivePhase() {
  LastKey = 0;
  while (!QuitKey(LastKey)) {
    if (!rt::KeyPressed()) {
      rt::Idle();  // nothing to draw while the user does nothing
      continue;
    }
    while (rt::KeyPressed()) LastKey = uint8_t(rt::ReadKey());
    // The loop above has emptied the key queue and kept just the last key, so a held key gives one
    // step per frame and no backlog. A quit key does nothing here and ends the loop at its test.
    ActOnKey(LastKey);
    RefreshPages = 2;
    if (DrawsFrame(LastKey)) RenderFrame();
  }
}

// ---- Closing page ---------------------------------------------------------------------

void ShowClosingPage() {
  // The page is built while the palette is all zero and becomes visible only with the last fade,
  // so the fade out must stay first and the fade in after the final RenderFrame.
  DarkPalette.fill(0);
  FadeToPalette(DarkPalette, 200);
  for (int16_t slot = 100; slot <= CurrentSlot; ++slot) SlotShape[slot] = 0;
  SlotShape[0] = 0;
  ScrollX = ScrollY = 0;
  FillBackground(BackgroundColour);
  SetBackgroundMode(STATIC);
  RefreshPages = 2;
  RenderFrame();

  // Loaded before any line is placed, because the spacing below comes from fh(), which reads the
  // current FontHeight.
  LoadFont("FIRE.FNT");
  static constexpr std::array<std::string_view, 9> kLines = {
      "As said earlier, there are a lot of",
      "other changes :",
      "Some bug fixes, usage of EMS for",
      "the frame buffer, palette fade",
      "in/out, a few minor changes to",
      "SPRIX, simplified background",
      "tiling, etc.",
      "Read NOVAPEEK.TXT for more",
      "information!"};
  TextX = 8;
  TextY = 5;
  for (int16_t n = 0; n < int16_t(kLines.size()); ++n)
    WriteText(8, int16_t(5 + n * (fh() + 2)), kLines[n]);
  // The 9 is the number of entries in kLines and must change with it. With a FontHeight of 10 the
  // lines stand at y = 5, 17 and so on to 101, and this one at 118.
  WriteText(8, int16_t(5 + 9 * (fh() + 2) + 5), "Press any key to quit");
  RenderFrame();

  FadeToPalette(DemoPalette, 200);
  rt::ReadKey();
  CloseGraphics();
}

// The order matters: the resizing needs the slots RiseTextBlock fills, and ShowFeatureLines relies
// on CurrentSlot still being 105.
void NovapeekMain() {
  LoadData();
  MakeIntroSprites();
  EnterGraphicsAndLoadTiles();
  SetUpScreen();
  RiseTextBlock();
  ShowWindowResizing();
  ShowFeatureLines();
  ShowKeyHelp();
  InteractivePhase();
  ShowClosingPage();
}

}  // namespace

PC_PROGRAM(0x1000, NovapeekMain, engine::OpenGraphics)
