// The animation window, the two background modes and the tiled area: the
// rectangle sprites are clipped to, and the background step that rebuilds
// the hidden page at the start of every frame.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

// Screen rectangle, inclusive; the left edge moves left to a multiple of 4,
// the right edge left to the nearest x = 3 mod 4 not beyond x2. Error 11
// for a window off the screen or under 32x32 (the values stay stored).
void SetAnimationWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// STATIC or SCROLLING; anything else is error 13 and the mode stays.
void SetBackgroundMode(uint8_t mode);
// Virtual rectangle covered by tiles, widened to whole tiles. Error 11 for
// no columns and no rows, 12 for more than 10000 cells.
void SetScrollArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Fills every cell with a repeating pattern of tile numbers from `first`.
void TileBackground(uint8_t first, int16_t pattern_width,
                    int16_t pattern_height);
// Sets the cell that holds virtual point (x, y); error 11 outside the area.
void PutTile(int16_t x, int16_t y, uint8_t tile);
// The tile shown wherever the view lies outside the tiled area.
void SetOuterTile(uint8_t tile);
// Every pixel of the background buffer takes `colour`.
void FillBackground(uint8_t colour);

// The background step of the frame cycle: rebuilds page DrawPage for the
// current BackgroundMode.
void RestoreBackground();

// Recomputes WinByteX, WinStartOffset, WinWidth, WinHeight and WinByteWidth
// from WinX1, WinY1, WinX2, WinY2 and WinRowOffset.
void DeriveWindowValues();

// Host address of the background buffer, and of its plane p. In expanded
// memory it shows what the page frame holds: map it first (MapBackground).
uint8_t* BackgroundBytes();
uint8_t* BackgroundPlane(int plane);

}  // namespace engine
