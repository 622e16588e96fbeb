// Mode 13h (320 x 200, 256 colours, one linear page), the palette and
// retrace operations, and the drawing primitives. The primitives draw into
// a drawing target: the screen or any byte image in memory (the view
// buffer, a texture), so one set of line and fill code serves all of them.
#pragma once

#include <cstdint>

namespace maze {

// The screen as a drawing target: A000h:0000h, 64000 bytes.
inline uint8_t* const kScreen = nullptr;

extern uint16_t TargetWidth;   // 320 at load
extern uint16_t TargetHeight;  // 200 at load
extern uint8_t* TargetPixels;  // kScreen, the view buffer or a texture
extern uint8_t PenSize;        // 1 = one pixel, 3 = plus-shaped pen of five
extern uint8_t InitialVideoMode;

// ---- Screen bytes --------------------------------------------------------------
// The program writes the screen as a mode-13h store does (chain-4: the
// plane from address bits 0-1), through the adapter's planes. Offsets wrap
// inside the 64 KiB window as a segment offset does.
void ScreenPut(uint16_t offset, uint8_t value);
uint8_t ScreenGet(uint16_t offset);
void ScreenFill(uint16_t offset, uint16_t count, uint8_t value);
void ScreenWrite(uint16_t offset, const uint8_t* source, uint16_t count);
void ScreenRead(uint16_t offset, uint8_t* destination, uint16_t count);

// A byte of a target: `pixels` kScreen means the screen.
void StoreByte(uint8_t* pixels, uint32_t offset, uint8_t value);
void FillRun(uint8_t* pixels, uint32_t offset, uint16_t count, uint8_t value);

// ---- Mode and screen -------------------------------------------------------------
void SetGraphicsMode();  // saves the current mode, sets 13h
void RestoreVideoMode();
void SetVideoMode(uint8_t mode);
void ScreenOff();
void ScreenOn();
void SetBorder(uint8_t colour);
// Returns at the end of a vertical retrace.
void WaitRetrace();

// ---- Palette ---------------------------------------------------------------------
// Palettes are 3-byte entries (red, green, blue, 0..63).
void SetDAC(uint16_t first, uint16_t count, const uint8_t* palette);
void BlackPalette();
// Fades from black to `palette` (entries 0..count) in 64 steps.
void FadeIn(const uint8_t* palette, uint16_t count);

// ---- Drawing target and primitives --------------------------------------------------
void SetTarget(uint16_t width, uint16_t height, uint8_t* pixels);
void PlotPixel(int16_t x, int16_t y, uint8_t colour);
void PutPen(int16_t x, int16_t y, uint8_t colour);
void PlotLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void FillCircle(int16_t cx, int16_t cy, int16_t r, uint8_t colour);
void FillEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, uint8_t colour);

// ---- Memory helpers -------------------------------------------------------------------
void FillBytes(uint8_t* pixels, uint16_t count, uint8_t value);
void FillWords(uint16_t* words, uint16_t count, uint16_t value);
void MoveBytes(const uint8_t* source, uint8_t* destination, uint16_t count);
void SwapInts(int16_t& a, int16_t& b);
int16_t SignOf(int16_t x);

}  // namespace maze
