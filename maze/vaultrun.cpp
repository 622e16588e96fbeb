#include "maze/vaultrun.h"

#include "maze/keyboard.h"
#include "maze/menus.h"
#include "maze/motion.h"
#include "maze/program_state.h"
#include "maze/render.h"
#include "maze/textures.h"
#include "maze/video.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"

namespace maze {
namespace {

constexpr uint8_t kBevelDark = 208, kBevelLight = 255;

// The mouse is read as a relative controller around the middle of a small
// range, put back there every frame.
void SetUpMouse() {
  MousePresent = MouseReset();
  if (!MousePresent) return;
  MouseHide();
  MouseSetRange(0, 0, 32, 64);
  MouseSetPos(16, 32);
}

// The waiting picture keeps colours 0..95; the rest of the palette stays
// black until the start screen fades in.
void ShowWaitPicture() {
  SetTarget(320, 200, kScreen);
  SetPCXTarget(320, 200, kScreen);
  LoadPCX("WAIT.PCX", 96, 84, true);
  FillBytes(MazePalette + 96 * 3, 160 * 3, 0);
  SetDAC(96, 160, MazePalette);
}

void BuildWorld() {
  LoadMap("VAULTRUN.MAP");
  AddCreaturesAndWorms();
  PlaceEye(22, 28, 0);
}

// The screen's raised outer edge and the sunken edge around the view, lit
// from the upper left.
void DrawBevels() {
  for (int16_t i = 0; i < 3; ++i) {
    PlotLine(i, 199 - i, 319 - i, 199 - i, kBevelDark);
    PlotLine(319 - i, i, 319 - i, 199 - i, kBevelDark);
    PlotLine(i, i, 319 - i, i, kBevelLight);
    PlotLine(i, i, i, 199 - i, kBevelLight);
  }
  for (int16_t i = 0; i < 3; ++i) {
    PlotLine(29 + i, 166 - i, 290 - i, 166 - i, kBevelLight);
    PlotLine(290 - i, 33 + i, 290 - i, 166 - i, kBevelLight);
    PlotLine(29 + i, 33 + i, 290 - i, 33 + i, kBevelDark);
    PlotLine(29 + i, 33 + i, 29 + i, 166 - i, kBevelDark);
  }
}

// The start picture in the view, the stone frame around it, faded in.
void ShowStartScreen() {
  SetPCXTarget(kViewWidth, kViewHeight, ViewBuffer);
  LoadPCX("INITSCR.PCX", 0, 0, false);
  BuildPalette(MazePalette);
  SetBorder(uint8_t(MoveSpeed * 64 / 32 + 127));
  CeilingColour = 160;
  FloorColour = 112;
  DrawBevels();
  StoneFrame();
  BlackPalette();
  CopyFrom = 0;
  CopyWholeView();
  // All 256 colours: white (255) is the bevels' and the menus' colour.
  FadeIn(MazePalette, 256);
}

// One combined test of the keys that leave the frame loop's common path.
bool MenuKeyDown() {
  uint8_t keys = KeyDown[kF1] | KeyDown[kSpace] | KeyDown[kKeyP] | KeyDown[kKeyD] |
                 KeyDown[kF5] | KeyDown[kEsc];
  return keys != 0 || MouseRightButton();
}

// The key that ends the pause stays down for the next frame to act on.
void Pause() {
  while (KeyDown[kKeyP]) rt::Idle();
  WaitAnyKey();
}

}  // namespace

void AddCreaturesAndWorms() {
  AddCreature(2, 14, TextureIds.Ghost, 0);
  AddCreature(14, 2, TextureIds.Ghost, 1);
  AddCreature(22, 2, TextureIds.Ghost, 2);
  AddWorm(6, 14, 16, 191);
  AddWorm(24, 38, 16, 95);
  AddWorm(32, 8, 16, 255);
}

void StartUp() {
  if (ProcessorClass == 0) FatalError("This program requires at least i286 prosessor.");
  SeedRandom();
  SetGraphicsMode();
  ScreenOff();
  ShowWaitPicture();
  ScreenOn();
  SetUpMouse();
  LoadTextures();
  BuildWorld();
  InstallKeyboard();
  ResetHands();
  ShowStartScreen();
  WaitAnyKey();
  StartMenu();
}

void FrameLoop() {
  LastTick = TickCount();
  do {
    ReadControls();
    UpdateCreatures();
    UpdateWorms();
    UpdateClock();
    RenderView();
    ++FramesDrawn;
    if (MenuKeyDown()) FrameChecks();
    if (WaitVRT) WaitRetrace();
  } while (!ExitRequested);
}

// Time spent in the screens opened here is left out of the measured time.
void FrameChecks() {
  TicksMeasured += TickCount() - LastTick;
  if (KeyDown[kF1]) MainMenu();
  if (KeyDown[kSpace] || MouseRightButton()) MapScreen(kSpace);
  if (KeyDown[kKeyP]) Pause();
  if (KeyDown[kKeyD]) DebugInfo();
  if (KeyDown[kF5]) SpeedReport();
  if (KeyDown[kEsc]) ExitRequested = AskYesNoNoWait("Exit to DOS (Y/N)?");
  LastTick = TickCount();
}

void ExitText() {
  static constexpr std::string_view kLines[] = {
      "",
      " Thank you for walking through VAULTRUN, the texture-mapped maze.",
      " Mind the ghosts on your way home!",
      "",
      " VAULTRUN is free: copy it and show it to your friends, but please",
      " keep the files together and unchanged.",
      "",
      " Questions, bug reports and postcards are welcome:",
      "   Marek Ilves",
      "   12 Lantern Lane",
      "   Fictown FI-00000",
      "   Internet: marek.ilves@example.com",
      "   BBS: The Vault Line, node 1, 1200-14400 baud",
      "",
      "",
  };
  for (std::string_view line : kLines) rt::WriteLn(line);
}

void VaultrunMain() {
  StartUp();
  FrameLoop();
  RestoreKeyboard();
  RestoreVideoMode();
  ExitText();
}

}  // namespace maze
