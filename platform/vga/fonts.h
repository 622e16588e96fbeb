// The adapter's and the BIOS's own fonts, code page 437, 256 characters.
// Both are drawn as text pixel art (font_art_8x8.cpp, font_art_8x16.cpp);
// the line-drawing, block and shade characters are generated so that they
// join seamlessly, and accented letters are put together from a letter and
// an accent.
#pragma once

#include <array>
#include <cstdint>

namespace pc::fonts {

// 8 bytes per character, one per pixel row, most significant bit leftmost:
// the 8x8 font of the video BIOS (F000:FA6E) and of mode 13h text.
const std::array<uint8_t, 2048>& Font8x8();

// 16 bytes per character: the glyphs of the 80x25 text mode.
const std::array<uint8_t, 4096>& Font8x16();

}  // namespace pc::fonts
