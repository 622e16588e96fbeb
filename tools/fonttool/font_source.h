// Fonts from their sources: text pixel art or a PNG glyph sheet, and the
// fire recolouring of a monochrome font.
#pragma once

#include <string>
#include <vector>

#include "tools/formats/font_file.h"
#include "tools/formats/palette.h"
#include "tools/formats/png_io.h"

namespace fonttool {

// A font drawn as text pixel art (tools/formats/pixel_art.h) with these
// directives before the glyphs:
//   font W H mono|colour [widths]   cell size, kind, and a width table
//   origin X Y     where each glyph picture is put in its cell (default 0 0)
//   gap N          empty columns after the ink of a glyph whose advance is
//                  worked out (default 1)
//   space N        advance of glyphs without ink (default W / 2)
// and one picture per glyph: "begin glyph C [ADVANCE]", C being a single
// character or a code written as a number (decimal or 0x..) of two or more
// digits. Without ADVANCE a font with a width table gets the ink width plus
// the gap. Monochrome glyphs take every non-zero colour as ink.
formats::Font FontFromArt(const std::string& text);

// A PNG of 16 x 16 cells, character c in cell (c mod 16, c div 16).
// Colour fonts take colour numbers (indexed PNG) or the colours matched to
// `palette`; monochrome fonts take every non-black opaque pixel as ink.
struct SheetOptions {
  int width = 0, height = 0;
  formats::FontKind kind = formats::FontKind::kMonochrome;
  bool width_table = false;
  int gap = 1;
  const formats::Palette* palette = nullptr;
};
formats::Font FontFromSheet(const formats::PngImage& sheet, const SheetOptions& options);

// Recolours a monochrome font as flames: each stroke gets a one-pixel glow
// around it, its pixels run from `ramp`'s hottest colours at the bottom of
// the stroke to cooler ones at its top, the glow takes the cool end of the
// ramp, and ragged tongues of one to three pixels lick up from every top
// edge. `ramp` lists colour numbers from the coolest (outer red) to the
// hottest (white core), at least four of them. The tongues vary from glyph
// to glyph but always the same way, so builds are reproducible. Width tables
// grow with the glow.
formats::Font FireFont(const formats::Font& mono, const std::vector<uint8_t>& ramp);

// Advance width a glyph gets from its ink: rightmost ink column + 1 + gap,
// at most the cell width; `blank` for a glyph without ink.
int InkAdvance(const formats::PixelGrid& glyph, int gap, int blank);

}  // namespace fonttool
