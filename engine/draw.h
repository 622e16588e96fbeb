// Drawing into pages: pixels, lines and image blocks cut out of a page and
// put back later. Page numbers: 0 and 1 the display pages, 2 the background
// buffer, 3 the tile page. Coordinates are virtual (the scroll position is
// subtracted); pixels and lines are clipped to the screen, or to the
// animation window while ClipToWindow is 1; image blocks always to the
// screen.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "platform/machine/registers.h"

namespace engine {

// 1: pixels and lines are clipped to the animation window; 0 (start-up):
// to the screen.
extern uint8_t ClipToWindow;

// How far the last GetImage rectangle reached beyond each screen edge, and
// whether it did at all.
extern uint8_t GrabClipped;
extern uint16_t GrabCutLeft, GrabCutRight, GrabCutTop, GrabCutBottom;

// One pixel of the background buffer. The caller maps the buffer first
// when it lives in expanded memory.
void PutBackgroundPixel(int16_t x, int16_t y, uint8_t colour);
// One pixel of page 0, 1 or 3; page 2 goes to PutBackgroundPixel. Other
// page numbers draw nothing (callers reject them first).
void PutPixel(int16_t x, int16_t y, uint8_t colour, uint16_t page);

// A straight line in BackgroundColour, both end points included. Error 5
// for a page above 3.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page);
// The same into the background buffer (mapped first when in EMS).
void DrawBackgroundLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Image block: a heap block of 4 + W * H bytes: W and H (words), then four
// runs; run k holds the columns k, k + 4, ... of the block, H rows of
// (W + 3 - k) div 4 bytes.
//
// Cuts the inclusive rectangle out of a page, cut to the screen (the Grab
// values tell how). Null for a rectangle wholly off the screen or turned
// inside out (no error), error 1 when the heap cannot hold the block,
// error 5 for a page above 3.
pc::FarPtr GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                    uint16_t page);
// Puts a block back with its top-left pixel at (x, y), cut to the screen;
// every pixel is copied, colour 0 included. A null block does nothing;
// error 5 for a page above 3.
void PutImage(int16_t x, int16_t y, pc::FarPtr image, uint16_t page);
// Releases a block (null: nothing); the caller's pointer stays as it is.
void FreeImage(pc::FarPtr image);

}  // namespace engine
