// Palette files of the sprite engine and the sources they are made from.
// A palette file is 1 to 256 raw colour triples (red, green, blue), each
// component 0..63 as the VGA's colour converter takes it; no header.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formats/png_io.h"

namespace formats {

// Colours with 6-bit components.
using Palette = std::vector<Rgb>;

constexpr int kMaxColours = 256;
constexpr uint8_t kMaxComponent = 63;

// 8-bit component to the nearest 6-bit one, and back for display.
uint8_t To6Bit(uint8_t component8);
uint8_t To8Bit(uint8_t component6);

// A text list of colours. Each line is one of
//   R G B                     one colour
//   ramp N R1 G1 B1 R2 G2 B2  N colours from the first to the second, ends included
//   at I                      the next colour is colour I (gaps are black)
// with ';' starting a comment. `bits` is 6 or 8: the scale of the numbers
// given. Throws std::invalid_argument with the line number on bad input.
Palette ParsePaletteText(std::string_view text, int bits);

// The pixels of a PNG strip in reading order (at most 256 of them).
Palette PaletteFromPng(const PngImage& image);

// The 256-colour palette at the end of a PCX file (version 5: the byte 0Ch
// and 768 bytes of 8-bit components).
Palette PaletteFromPcx(std::span<const uint8_t> file);

// The file bytes; throws std::invalid_argument if the palette is empty,
// longer than 256 colours or has a component above 63.
std::vector<uint8_t> EncodePalette(const Palette& palette);
// The colours of palette file data, with the engine's checks (3..768
// bytes, a multiple of 3, components 0..63).
Palette DecodePalette(std::span<const uint8_t> data);

// The colour number whose colour is nearest `colour8` (8-bit components),
// searched over colours first..palette.size()-1; the lower number on a tie.
uint8_t NearestColour(const Palette& palette, Rgb colour8, int first = 0);

}  // namespace formats
