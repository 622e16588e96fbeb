// Fonts and text: the current font (engine/fonts.h) loaded from font files,
// text drawn into the background buffer or a page, and text turned into a
// sprite record. Text colours and direction are TextInk, TextPaper and
// TextVertical (engine/fonts.h); strings longer than 255 characters are cut
// to 255 as a Str255 holds them.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/engine_state.h"

namespace engine {

// Makes a font file the current font; an empty name installs the built-in
// 6x6 font. Error 2 for an open or header read failure and 18 for a file
// that is no font (both keep the current font); error 1 when a new glyph
// block does not fit (the built-in font is installed then).
void LoadFont(std::string_view name);

// Width of `text` in pixels: the sum of the advance widths.
uint16_t TextWidth(std::string_view text);

// Draws `text` with its top-left pixel at virtual (x, y) into the
// background buffer.
void WriteText(int16_t x, int16_t y, std::string_view text);
// The same into page 0..3; error 5 (nothing drawn) for a page above 3.
void WriteTextToPage(int16_t x, int16_t y, uint16_t page,
                     std::string_view text);

// Builds a Transparent sprite record of `text` under sprite number
// `number`, replacing what the number held. Error 3 for a number outside
// 1..1000, 4 for an empty sprite or a record above 65506 bytes, 1 when the
// heap cannot hold it.
void TextToSprite(std::string_view text, uint16_t number);

}  // namespace engine
