// Start-up and shut-down of the engine, the switch into its four-page
// graphics mode, page display and the error messages.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

// The engine unit's initialisation: runs before the program's own code
// (list it among the program's unit initialisations). Leaves text mode on
// the screen; failures are left in EngineError (6: no VGA).
void OpenGraphics();
// Mode 13h, unchained, all four planes cleared, page 1 shown, the default
// palette loaded into the DAC.
void EnterGraphicsMode();
// Page (page mod 4) becomes the visible one.
void ShowPage(uint16_t page);
// Back to the video mode found at start-up; gives back the background
// buffer (and, in main-memory mode, every heap block taken after it).
void CloseGraphics();
// The message for EngineError (which stays as it is).
Str255 ErrorText();

// Loads `palette` into the DAC at the start of a vertical retrace, with
// interrupts disabled (the load SetPalette performs).
void LoadDac(const PaletteData& palette);

}  // namespace engine
