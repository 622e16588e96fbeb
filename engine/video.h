// The engine's access to the adapter: the planes fast path for the hot
// loops and the register writes whose effect is visible (start address,
// DAC). Internal to the engine.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

// An inclusive screen rectangle.
struct ScreenRect {
  int x1, y1, x2, y2;
  bool Empty() const { return x2 < x1 || y2 < y1; }
};

// The animation window cut to the 320x200 screen, so that a window that
// SetAnimationWindow rejected (and stored) never leads outside a page.
ScreenRect ClippedWindow();

// True when the adapter offers its planes to the engine.
bool PlanesAvailable();
// Plane `plane` of video page `page` (0, 1 or 3): 16000 bytes, pixel (x, y)
// of plane x mod 4 at byte 80 * y + x div 4 (the tile page reaches on to
// the plane's end).
uint8_t* PagePlane(uint16_t page, int plane);

// Writes the CRTC start address (low byte first, then high byte).
void WriteStartAddress(uint16_t offset);
// Busy-waits (idling the machine) until bit `mask` of the input status
// port reads `set`.
void WaitForStatus(uint8_t mask, bool set);

}  // namespace engine
