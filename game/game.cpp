// The ghostjump game: the player walks and jumps over platforms in front of
// a scrolling tiled background, collects ten items per level and avoids a
// ghost that gets faster with every level; jingles play on the PC speaker.
#include "game/game.h"

#include <array>
#include <cstdlib>
#include <string>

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

namespace ghostjump {

using namespace engine;

int16_t Score = 0;
int16_t Level = 1;
int16_t ItemsLeft = 10;
int16_t LeftSpeed = 0, RightSpeed = 0;
int16_t FallSpeed = 1;
int16_t LiftSpeed = 2;
int16_t WalkPhase = 0;
bool LeftWalkStart = true, RightWalkStart = true;
bool OnGround = false;
bool KeyLeft = false, KeyRight = false, KeyJump = false;
bool QuitRequested = false;
bool SoundOff = false;
pc::FarPtr StatusImage;

namespace {

pc::FarPtr SavedKeyboardVector;
bool KeyboardHandlerInstalled = false;

constexpr std::array<int16_t, kItemCount> ItemX = {280, 260, 5, 15, 200, 240, 305, 260, 80, 0};
constexpr std::array<int16_t, kItemCount> ItemY = {120, 90, 95, 70, 60, 5, 60, 35, 120, 0};

struct Point {
  int16_t x, y;
};
constexpr std::array<Point, kPlatformCount> PlatformPositions = {{
    {12, 168}, {97, 168}, {182, 168}, {267, 168}, {132, 136}, {32, 106},
    {75, 78}, {0, 48}, {85, 48}, {170, 48}, {0, 15}, {85, -15}}};

// Six pixels a character: the credit ends before the bar does (316).
constexpr char kStatusText[] = "SCORE:      LEVEL:      GHOSTJUMP (C) NIGHTSHIFT";

// ---- Keyboard ----------------------------------------------------------------

// The game's own keyboard interrupt: keeps the key booleans and never passes
// a key on to the BIOS.
void KeyboardHandler(pc::Registers&) {
  HandleScanCode(rt::InPort(0x60));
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
  if (!SoundOff) music::PlayMusic(notes);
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
    SlotShape[kFirstPlatformSlot + i] = 50;
    SlotX[kFirstPlatformSlot + i] = PlatformPositions[i].x;
    SlotY[kFirstPlatformSlot + i] = PlatformPositions[i].y;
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

// ---- One frame -------------------------------------------------------------------------------

int16_t& PlayerX() { return SlotX[kPlayerSlot]; }
int16_t& PlayerY() { return SlotY[kPlayerSlot]; }
int16_t& PlayerSprite() { return SlotShape[kPlayerSlot]; }
bool FacingRight() { return PlayerSprite() >= 37; }

void DrawStatus() {
  uint16_t shown = 1 - DrawPage;
  PutImage(2, int16_t(ScrollY + 188), StatusImage, shown);
  WriteTextToPage(50, int16_t(ScrollY + 190), shown, std::to_string(Score));
  WriteTextToPage(120, int16_t(ScrollY + 190), shown, std::to_string(Level));
}

void BounceLift() {
  if (SlotY[kLiftSlot] > 168) LiftSpeed = -2;
  if (SlotY[kLiftSlot] < -20) LiftSpeed = 2;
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
    if (OnGround) Jingle(kStepNotes);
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
  SlotX[kGhostSlot] = StepToward(SlotX[kGhostSlot], PlayerX());
  SlotY[kGhostSlot] = StepToward(SlotY[kGhostSlot], int16_t(PlayerY() + 7));
}

void CheckGhostHit() {
  if (!SpritesCollide(kGhostSlot, kPlayerSlot)) return;
  Score = Score < 10 ? 0 : int16_t(Score - 10);
  Jingle(kHitNotes);
  if (PlayerX() > SlotX[kGhostSlot]) {
    RightSpeed = 8;
    LeftSpeed = 0;
  } else {
    LeftSpeed = 8;
    RightSpeed = 0;
  }
}

bool CollectItem() {
  for (int k = kFirstItemSlot; k < kFirstItemSlot + kItemCount; ++k) {
    if (SpritesCollide(kPlayerSlot, k)) {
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
    ItemsLeft = kItemCount;
    PlaceItems();
    if (!SoundOff) music::PlayMusicAndWait(kLevelNotes);
    PlacePlayerAtStart();
  }
  Jingle(kItemNotes);
  Score += 10;
}

void FollowPlayer() {
  if (std::abs(ScrollY - PlayerY()) < 40) ScrollY = int16_t(PlayerY() - 40);
  if (std::abs(ScrollY + 200 - PlayerY()) < 70) ScrollY = int16_t(PlayerY() - 130);
}

void WrapAround() {
  if (PlayerY() > kWrapY) {
    ScrollY = int16_t(PlayerY() - 576);
    PlayerY() -= 448;
  }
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

}  // namespace

void HandleScanCode(uint8_t code) {
  switch (code) {
    case 0x01: QuitRequested = true; break;
    case 0x53: SoundOff = !SoundOff; break;
    case 0x4B: KeyLeft = true; break;
    case 0xCB: KeyLeft = false; break;
    case 0x4D: KeyRight = true; break;
    case 0xCD: KeyRight = false; break;
    case 0x1D: KeyJump = true; break;
    case 0x9D: KeyJump = false; break;
    default: break;  // extended-key prefixes and every other key
  }
}

void ResetGame() {
  Score = 0;
  Level = 1;
  ItemsLeft = kItemCount;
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
  for (int i = 0; i < kItemCount; ++i) {
    SlotShape[kFirstItemSlot + i] = 90;
    SlotX[kFirstItemSlot + i] = ItemX[i];
    SlotY[kFirstItemSlot + i] = ItemY[i];
  }
}

void PlacePlayerAtStart() {
  SlotShape[kPlayerSlot] = 30;
  SlotX[kPlayerSlot] = kStartX;
  SlotY[kPlayerSlot] = kStartY;
}

// The landing test gives the player's slot its standing sprite for the
// moment of the test, so that the walking phases do not change the outline.
// The probe runs one slot past the last platform (an empty slot).
bool StandingOnPlatform() {
  int16_t remembered = PlayerSprite();
  PlayerSprite() = remembered < 37 ? 32 : 39;
  bool standing = false;
  for (int k = kFirstPlatformSlot; k <= kFirstPlatformSlot + kPlatformCount && !standing; ++k)
    standing = SpritesCollide(kPlayerSlot, k) && PlayerY() + 14 < SlotY[k];
  PlayerSprite() = remembered;
  return standing;
}

void PlayFrame() {
  DrawStatus();
  BounceLift();
  if (KeyJump && OnGround) {
    OnGround = false;
    FallSpeed = -8;
    Jingle(kJumpNotes);
  }
  PlayerX() = int16_t(PlayerX() - LeftSpeed + RightSpeed);
  PlayerY() += FallSpeed;
  SlotY[kLiftSlot] += LiftSpeed;
  Land();
  AnimatePlayer();
  if (PlayerX() < 0) PlayerX() = 0;
  if (PlayerX() > kMaxPlayerX) PlayerX() = kMaxPlayerX;
  ChasePlayer();
  CheckGhostHit();
  CollectItems();
  FollowPlayer();
  RenderFrame();
  WrapAround();
}

void StartGame() {
  rt::Randomize();
  InstallKeyboardHandler();
  EnterGraphicsMode();
  BuildPlayfield();
  LoadGameData();
  ResetGame();
  OnGround = false;
  PlaceItems();
  SlotShape[kGhostSlot] = 10;
  SlotX[kGhostSlot] = 1;
  SlotY[kGhostSlot] = 1;
  PlacePlayerAtStart();
  RenderFrame();
}

void EndGame() {
  // The status bar goes back to the heap before the engine shuts down: with
  // the background buffer on the heap, shut-down releases every block taken
  // after it, and freeing the bar afterwards would free it twice.
  FreeImage(StatusImage);
  CloseGraphics();
  ShowScore();
  RestoreKeyboardVector();
}

void GhostjumpMain() {
  StartGame();
  while (!QuitRequested) PlayFrame();
  EndGame();
}

}  // namespace ghostjump
