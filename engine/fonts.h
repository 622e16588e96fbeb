// The engine's current font and text settings. Start-up installs the
// built-in 6x6 font; font files and text drawing build on this state.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/registers.h"

namespace engine {

// Glyph block sizes by font kind.
constexpr uint16_t kMonoGlyphBytes = 8192;    // 32 bytes per character
constexpr uint16_t kColourGlyphBytes = 61440;  // 240 bytes per character

// Current font. Monochrome: row r of character c is the word at c*32 + 2r,
// pixels right-aligned (pixel x set when bit FontWidth - 1 - x is 1).
// Colour: pixel (x, r) of character c is the byte at c*240 + 15r + x.
extern pc::FarPtr FontGlyphs;  // heap block, null when none is held
extern uint8_t FontWidth;      // at most 15
extern uint8_t FontHeight;     // 1..16
extern uint8_t FontKind;       // 0 monochrome, 1 colour
extern uint8_t FontProportional;  // 80h with a width table, else 0
extern std::array<uint8_t, 256> FontWidths;  // advance of each character

// Text settings, written by the program.
extern uint8_t TextInk;       // 15 at start-up
extern uint8_t TextPaper;     // 15 at start-up; equal to TextInk: no paper
extern uint8_t TextVertical;  // 0: characters advance right, else down

// Makes the built-in 6x6 monochrome font the current one (a new 8192-byte
// glyph block); error 1 when the heap cannot supply it.
void InstallDefaultFont();

}  // namespace engine
