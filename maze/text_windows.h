// Framed text windows drawn on the 320 x 200 screen (40 x 25 cells of 8 x 8
// pixels) with the video BIOS's 8 x 8 font. Windows stack: each saves the
// screen under it (frame and shadow included) and gives it back on closing.
#pragma once

#include <cstdint>
#include <string_view>

namespace maze {

constexpr uint16_t kMaxWindows = 9;

struct TextWindow {
  int16_t Left, Top, Right, Bottom;          // interior, cells, inclusive
  int16_t LeftPx, RightPx, TopPx, BottomPx;  // the same x 8
  int16_t FillColour, FrameColour, FrameStyle;
  uint16_t SaveSize;
  uint8_t* SaveArea;
};

extern uint8_t FontTable[2048];
extern bool TextShadow;  // default true
extern bool ClipText;    // default true
extern uint16_t WindowCount;
extern TextWindow Windows[kMaxWindows + 1];  // 1..9 used

// Unit set-up: the font from the video BIOS.
void TextWindowSetUp();
void DrawChar(int16_t column, int16_t row, uint8_t colour, uint8_t code);
void DrawText(int16_t column, int16_t row, uint8_t colour, std::string_view text);
bool OpenWindow(int16_t left, int16_t top, int16_t right, int16_t bottom,
                uint8_t fill_colour, uint8_t frame_colour, uint8_t style);
bool OpenCentredWindow(int16_t width, int16_t height, uint8_t fill_colour,
                       uint8_t frame_colour, uint8_t style);
void CloseWindow();

}  // namespace maze
