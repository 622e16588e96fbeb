// Pixel art of the fonts, shared between the art files and the builder.
//
// The art is blocks of glyphs side by side: a line "@ 41 42 43" names the
// character codes (hexadecimal) of the block, then come the glyph rows,
// each row holding one group of 8 pixels per glyph ('#' set, '.' clear),
// groups separated by one space. Lines starting with ';' are comments.
#pragma once

#include <string_view>

namespace pc::fonts {

// The 8x8 drawings: every character except the line-drawing, block and
// shade characters and the accented small letters that are composed.
extern const std::string_view kArt8x8;
// The 8x16 drawings of the letters, digits and punctuation (20h..7Eh) and
// of the capitals with accents; the other symbols are scaled from 8x8.
extern const std::string_view kArt8x16;
// What the composed letters are made of, as pseudo characters: the
// accents 00 acute, 01 grave, 02 circumflex, 03 diaeresis, 04 ring and 05
// tilde, each drawn where it sits above a small letter, and 06 the dotless
// i they go on.
extern const std::string_view kAccents8x8;
extern const std::string_view kAccents8x16;

}  // namespace pc::fonts
