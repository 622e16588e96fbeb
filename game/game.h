// The ghostjump game unit: the state of one game and the steps of its
// frame, over the sprite engine and the music player. The program file's
// main block is GhostjumpMain; the steps are open to in-process tests,
// which start the game, set slots and state, and run single frames.
//
// Slots: 10 the ghost, 30 the player, 50..61 the platforms (53 moves up
// and down), 90..99 the items. Sprites: 10.. the ghost's cycle, 30..42 the
// player (30..35 walking left, 37..42 walking right; 32/39 standing, 33/40
// in the air), 50 the platform, 90.. the item's cycle.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/registers.h"

namespace ghostjump {

constexpr int kGhostSlot = 10;
constexpr int kPlayerSlot = 30;
constexpr int kFirstPlatformSlot = 50;
constexpr int kPlatformCount = 12;
constexpr int kLiftSlot = 53;
constexpr int kFirstItemSlot = 90;
constexpr int kItemCount = 10;

constexpr int16_t kStartX = 140, kStartY = 100;  // the player's start
constexpr int16_t kMaxPlayerX = 300;
constexpr int16_t kWrapY = 326;  // below this the player comes back from the top

// The jingles' note strings.
constexpr std::string_view kStepNotes = "O2C";
constexpr std::string_view kJumpNotes = "O4CDE";
constexpr std::string_view kHitNotes = "O2BAGFEDCO1BAGFEDC";
constexpr std::string_view kItemNotes = "O4CDECDEGG";
constexpr std::string_view kLevelNotes = "O4CDEFGABO3CDEFGABO2CDEFGAB";

// ---- Game state -------------------------------------------------------------

extern int16_t Score;      // never below 0
extern int16_t Level;      // also the ghost's top step per axis
extern int16_t ItemsLeft;  // items still to collect in this level
extern int16_t LeftSpeed, RightSpeed;  // 0..8, applied every frame
extern int16_t FallSpeed;  // added to the player's y every frame; -8 at a jump
extern int16_t LiftSpeed;  // the moving platform's step, +2 or -2
extern int16_t WalkPhase;  // 0..5
extern bool LeftWalkStart, RightWalkStart;  // the next step restarts the walk
extern bool OnGround;  // this frame's landing test found a platform
// Kept by the keyboard handler at interrupt level (delivered on the game's
// own thread at the machine's delivery points); the loop only reads them.
extern bool KeyLeft, KeyRight, KeyJump;
extern bool QuitRequested;
extern bool SoundOff;
extern pc::FarPtr StatusImage;  // the status bar, cut out once

// ---- Program steps -------------------------------------------------------------

// The program's main block: StartGame, frames until Esc, EndGame.
void GhostjumpMain();
// Everything up to the first frame: keyboard handler, graphics, playfield,
// data files (a failed load ends the program), items, ghost and player.
void StartGame();
// One pass of the game loop.
void PlayFrame();
// Graphics off, the status bar freed, the score text, the keyboard handler
// gone.
void EndGame();

// ---- Building blocks -------------------------------------------------------------

// What the keyboard handler does with one scan code.
void HandleScanCode(uint8_t code);
void ResetGame();
void PlaceItems();
// The player back to sprite 30 at the start.
void PlacePlayerAtStart();
// The landing probe: the player's standing sprite meets a platform below
// its row 14.
bool StandingOnPlatform();

}  // namespace ghostjump
