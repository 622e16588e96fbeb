// GHOSTJMP.EXE: the platform game. The engine and the music player start
// as the program's units before the game's main block runs.
#include "engine/startup.h"
#include "game/game.h"
#include "game/music.h"
#include "platform/runtime/runtime.h"

PC_PROGRAM(0x1000, ghostjump::GhostjumpMain, engine::OpenGraphics, music::MusicInit)
