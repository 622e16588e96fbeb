// ghostjump: a small vertical platform game on the sprite engine. The
// player walks and jumps over platforms in front of a scrolling tiled
// background, collects ten items per level and avoids a ghost that gets
// faster with every level; jingles play on the PC speaker.
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/collide.h"
#include "engine/draw.h"
#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/frame.h"
#include "engine/palette.h"
#include "engine/sprites.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "engine/window.h"
#include "game/music.h"
#include "platform/runtime/runtime.h"

using namespace engine;
using music::PlayMusic;
using music::PlayMusicAndWait;

namespace {

// ---- Game state --------------------------------------------------------------

int16_t Score = 0;
int16_t Level = 1;
int16_t ItemsLeft = 10;
int16_t LeftSpeed = 0, RightSpeed = 0;
int16_t FallSpeed = 1;
int16_t LiftSpeed = 2;
int16_t WalkPhase = 0;
bool LeftWalkStart = true, RightWalkStart = true;
bool OnGround = false;
// Written by KeyboardHandler at interrupt level (single byte stores, made at
// the machine's delivery points), read by the game loop.
bool KeyLeft = false, KeyRight = false, KeyJump = false;
bool QuitRequested = false;
bool SoundOff = false;
pc::FarPtr StatusImage;

pc::FarPtr SavedKeyboardVector;
bool KeyboardHandlerInstalled = false;

constexpr std::array<int16_t, 10> ItemX = {280, 260, 5, 15, 200, 240, 305, 260, 80, 0};
constexpr std::array<int16_t, 10> ItemY = {120, 90, 95, 70, 60, 5, 60, 35, 120, 0};

struct Point {
  int16_t x, y;
};
constexpr std::array<Point, 12> PlatformPositions = {{
    {12, 168}, {97, 168}, {182, 168}, {267, 168}, {132, 136}, {32, 106},
    {75, 78}, {0, 48}, {85, 48}, {170, 48}, {0, 15}, {85, -15}}};

constexpr int kGhost = 10;
constexpr int kPlayer = 30;
constexpr int kFirstPlatform = 50;
constexpr int kLift = 53;
constexpr int kFirstItem = 90;

constexpr char kStatusText[] = "SCORE:      LEVEL:      GHOSTJUMP (C) 1994 NIGHTSHIFT";

// ---- Keyboard ---------------------------------------------------------------------

// The game's own keyboard interrupt: keeps the key booleans and never passes
// a key on to the BIOS.
void KeyboardHandler(pc::Registers&) {
  uint8_t code = rt::InPort(0x60);
  switch (code) {
    case 0x01: QuitRequested = true; break;
    case 0x53: SoundOff = !SoundOff; break;
    case 0x4B: KeyLeft = true; break;
    case 0xCB: KeyLeft = false; break;
    case 0x4D: KeyRight = true; break;
    case 0xCD: KeyRight = false; break;
    case 0x1D: KeyJump = true; break;
    case 0x9D: KeyJump = false; break;
    default: break;
  }
  uint8_t control = rt::InPort(0x61);
  rt::OutPort(0x61, control | 0x80);
  rt::OutPort(0x61, control);
  rt::OutPort(0x20, 0x20);
}

void RestoreKeyboardVector() {
  if (!KeyboardHandlerInstalled) return;
  rt::SetIntVec(0x09, SavedKeyboardVector);
  KeyboardHandlerInstalled = false;
}

void InstallKeyboardHandler() {
  SavedKeyboardVector = rt::GetIntVec(0x09);
  rt::SetIntVec(0x09, rt::MakeHandler(KeyboardHandler));
  KeyboardHandlerInstalled = true;
  // The handler lives in the program's memory: it must be gone on every
  // way out, a halt or a stop included.
  rt::AddExitProc(RestoreKeyboardVector);
}

// ---- Sound ---------------------------------------------------------------------------

void Jingle(std::string_view notes) {
  if (!SoundOff) PlayMusic(notes);
}

// ---- Loading ---------------------------------------------------------------------------

void FailLoad(std::string_view name, int exit_code) {
  CloseGraphics();
  rt::WriteLn("Couldn't access file " + std::string(name) + " : " +
              ErrorText().str());
  RestoreKeyboardVector();
  rt::Halt(exit_code);
}

uint16_t LoadSpritesChecked(std::string_view name, uint16_t first) {
  uint16_t count = LoadSprites(name, first);
  if (EngineError != 0) FailLoad(name, 1);
  return count;
}

void LoadGameData() {
  PaletteData palette{};
  if (LoadPalette("standard.pal", 0, palette) == 0) FailLoad("standard.pal", 0);
  SetPalette(palette, true);

  LoadSpritesChecked("line.cod", 50);
  for (int i = 0; i < int(PlatformPositions.size()); ++i) {
    SlotShape[kFirstPlatform + i] = 50;
    SlotX[kFirstPlatform + i] = PlatformPositions[i].x;
    SlotY[kFirstPlatform + i] = PlatformPositions[i].y;
  }
  LoadSpritesChecked("smallnumo.lib", 30);
  uint16_t ghosts = LoadSpritesChecked("Spook.lib", 10);
  SetSpriteCycle(10, ghosts);
  SetCycleTime(10);
  uint16_t items = LoadSpritesChecked("quest.lib", 90);
  SetSpriteCycle(90, items);
  LoadTiles("esp.COD", 1);
  if (EngineError != 0) FailLoad("esp.COD", 1);
}

void BuildPlayfield() {
  SetBackgroundMode(SCROLLING);
  SetScrollArea(0, -250, 378, 550);
  int c = 0;
  for (int16_t row = 0; row < TileRows; ++row) {
    for (int16_t col = 0; col < TileCols; ++col) {
      PutTile(int16_t(AreaLeft + 16 * col), int16_t(AreaTop + 16 * row),
              uint8_t(c + 4 * (row % 4) + 1));
      c = (c + 1) % 4;
    }
  }
  for (int16_t i = 0; i < 6; ++i) {
    BackgroundColour = uint8_t(5 + i);
    DrawLine(0, i, 316, i, DrawPage);
  }
  for (int16_t i = 0; i < 6; ++i) {
    BackgroundColour = uint8_t(10 - i);
    DrawLine(0, int16_t(6 + i), 316, int16_t(6 + i), DrawPage);
  }
  WriteTextToPage(5, 2, DrawPage, kStatusText);
  StatusImage = GetImage(0, 0, 316, 10, DrawPage);
}

void ResetGame() {
  Score = 0;
  Level = 1;
  ItemsLeft = 10;
  LeftSpeed = RightSpeed = 0;
  FallSpeed = 1;
  LiftSpeed = 2;
  WalkPhase = 0;
  LeftWalkStart = RightWalkStart = true;
  KeyLeft = KeyRight = KeyJump = false;
  QuitRequested = false;
  SoundOff = false;
}

void PlaceItems() {
  for (int i = 0; i < 10; ++i) {
    SlotShape[kFirstItem + i] = 90;
    SlotX[kFirstItem + i] = ItemX[i];
    SlotY[kFirstItem + i] = ItemY[i];
  }
}

void PlacePlayerAtStart() {
  SlotShape[kPlayer] = 30;
  SlotX[kPlayer] = 140;
  SlotY[kPlayer] = 100;
}

// ---- One frame -------------------------------------------------------------------------------

int16_t& PlayerX() { return SlotX[kPlayer]; }
int16_t& PlayerY() { return SlotY[kPlayer]; }
int16_t& PlayerSprite() { return SlotShape[kPlayer]; }
bool FacingRight() { return PlayerSprite() >= 37; }

void DrawStatus() {
  uint16_t shown = 1 - DrawPage;
  PutImage(2, int16_t(ScrollY + 188), StatusImage, shown);
  WriteTextToPage(50, int16_t(ScrollY + 190), shown, std::to_string(Score));
  WriteTextToPage(120, int16_t(ScrollY + 190), shown, std::to_string(Level));
}

void BounceLift() {
  if (SlotY[kLift] > 168) LiftSpeed = -2;
  if (SlotY[kLift] < -20) LiftSpeed = 2;
}

// The landing test gives the player's slot its standing sprite for the
// moment of the test, so that the walking phases do not change the outline.
bool StandingOnPlatform() {
  int16_t remembered = PlayerSprite();
  PlayerSprite() = remembered < 37 ? 32 : 39;
  bool standing = false;
  for (int k = kFirstPlatform; k <= 62 && !standing; ++k)
    standing = SpritesCollide(kPlayer, k) && PlayerY() + 14 < SlotY[k];
  PlayerSprite() = remembered;
  return standing;
}

void Land() {
  if (FallSpeed > 0 && StandingOnPlatform()) {
    OnGround = true;
    do {
      PlayerY() -= 1;
    } while (StandingOnPlatform());
  } else {
    OnGround = false;
  }
}

// One direction of walking: a step jingle on the ground, the walk phase
// restarted after a pause, and the speed built up.
void Walk(bool held, bool& walk_start, int16_t first_sprite, int16_t& speed) {
  if (held) {
    if (OnGround) Jingle("O2C");
    if (walk_start) {
      walk_start = false;
      WalkPhase = 0;
    }
    PlayerSprite() = int16_t(first_sprite + WalkPhase);
    WalkPhase = int16_t((WalkPhase + 1) % 6);
  } else {
    walk_start = true;
  }
  if (held && speed < 8) speed += 2;
}

void AnimatePlayer() {
  Walk(KeyRight, RightWalkStart, 37, RightSpeed);
  Walk(KeyLeft, LeftWalkStart, 30, LeftSpeed);
  if (!KeyRight && RightSpeed > 0) RightSpeed -= 2;
  if (!KeyLeft && LeftSpeed > 0) LeftSpeed -= 2;
  if (FallSpeed <= 9) FallSpeed += 1;
  if (!OnGround) PlayerSprite() = FacingRight() ? 40 : 33;
  if (OnGround && !KeyLeft && !KeyRight) PlayerSprite() = FacingRight() ? 39 : 32;
}

int16_t StepToward(int16_t from, int16_t target) {
  if (from == target) return from;
  int16_t step = int16_t(rt::Random(uint16_t(Level)) + 1);
  return from < target ? int16_t(from + step) : int16_t(from - step);
}

void ChasePlayer() {
  SlotX[kGhost] = StepToward(SlotX[kGhost], PlayerX());
  SlotY[kGhost] = StepToward(SlotY[kGhost], int16_t(PlayerY() + 7));
}

void CheckGhostHit() {
  if (!SpritesCollide(kGhost, kPlayer)) return;
  Score = Score < 10 ? 0 : int16_t(Score - 10);
  Jingle("O2BAGFEDCO1BAGFEDC");
  if (PlayerX() > SlotX[kGhost]) {
    RightSpeed = 8;
    LeftSpeed = 0;
  } else {
    LeftSpeed = 8;
    RightSpeed = 0;
  }
}

bool CollectItem() {
  for (int k = kFirstItem; k <= kFirstItem + 9; ++k) {
    if (SpritesCollide(kPlayer, k)) {
      SlotShape[k] = 0;
      return true;
    }
  }
  return false;
}

void CollectItems() {
  if (!CollectItem()) return;
  ItemsLeft -= 1;
  if (ItemsLeft == 0) {
    Level += 1;
    ItemsLeft = 10;
    PlaceItems();
    if (!SoundOff) PlayMusicAndWait("O4CDEFGABO3CDEFGABO2CDEFGAB");
    PlacePlayerAtStart();
  }
  Jingle("O4CDECDEGG");
  Score += 10;
}

void FollowPlayer() {
  if (std::abs(ScrollY - PlayerY()) < 40) ScrollY = int16_t(PlayerY() - 40);
  if (std::abs(ScrollY + 200 - PlayerY()) < 70) ScrollY = int16_t(PlayerY() - 130);
}

void WrapAround() {
  if (PlayerY() > 326) {
    ScrollY = int16_t(PlayerY() - 576);
    PlayerY() -= 448;
  }
}

void PlayFrame() {
  DrawStatus();
  BounceLift();
  if (KeyJump && OnGround) {
    OnGround = false;
    FallSpeed = -8;
    Jingle("O4CDE");
  }
  PlayerX() = int16_t(PlayerX() - LeftSpeed + RightSpeed);
  PlayerY() += FallSpeed;
  SlotY[kLift] += LiftSpeed;
  Land();
  AnimatePlayer();
  if (PlayerX() < 0) PlayerX() = 0;
  if (PlayerX() > 300) PlayerX() = 300;
  ChasePlayer();
  CheckGhostHit();
  CollectItems();
  FollowPlayer();
  RenderFrame();
  WrapAround();
}

void ShowScore() {
  rt::WriteLn("  ");
  rt::WriteLn("Your score was " + std::to_string(Score));
  rt::WriteLn("");
  rt::WriteLn("This short game was brought to you by");
  rt::WriteLn("the NIGHTSHIFT demo group");
  rt::WriteLn("code by R. Halvorsen, pixels by T. Okafor");
  rt::Write("\x07");
}

void GhostjumpMain() {
  rt::Randomize();
  InstallKeyboardHandler();
  EnterGraphicsMode();
  BuildPlayfield();
  LoadGameData();
  ResetGame();
  PlaceItems();
  SlotShape[kGhost] = 10;
  SlotX[kGhost] = 1;
  SlotY[kGhost] = 1;
  PlacePlayerAtStart();
  RenderFrame();
  while (!QuitRequested) PlayFrame();
  // The status bar goes back to the heap before the engine shuts down: with
  // the background buffer on the heap, shut-down releases every block taken
  // after it, and freeing the bar afterwards would free it twice.
  FreeImage(StatusImage);
  CloseGraphics();
  ShowScore();
  RestoreKeyboardVector();
}

}  // namespace

PC_PROGRAM(0x1000, GhostjumpMain, engine::OpenGraphics, music::MusicInit)
