// Font files of the sprite engine.
//
//   0   "FNT"
//   3   cell width W (at most 15)
//   4   cell height H (1..16)
//   5   bit 7: a 256-byte width table ends the file; bits 0..6: kind,
//       0 monochrome, 1 colour
//   6   characters 0..255, H rows each. Monochrome: one byte per row when
//       W <= 8, else two (the low byte of the row word first); pixel x is
//       bit W - 1 - x of the row. Colour: W bytes per row, 0 = no ink.
//
// The size is exact: 6 + 256 * H * ((W + 7) / 8) (monochrome) or
// 6 + 256 * H * W (colour), plus 256 with a width table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/font_layout.h"
#include "tools/common/sprite_record.h"

namespace formats {

using sprite_record::PixelGrid;

// The file's layout is the engine's (engine/font_layout.h).
constexpr int kMaxFontWidth = font_layout::kMaxCellWidth;
constexpr int kMaxFontHeight = font_layout::kMaxCellHeight;
constexpr uint8_t kWidthTableFlag = font_layout::kWidthTableFlag;

enum class FontKind : uint8_t {
  kMonochrome = font_layout::kMonochrome,
  kColour = font_layout::kColour,
};

struct Font {
  int width = 0;
  int height = 0;
  FontKind kind = FontKind::kMonochrome;
  bool has_width_table = false;
  // Each glyph is width x height; monochrome glyphs hold 0 or 1.
  std::array<PixelGrid, 256> glyphs;
  std::array<uint8_t, 256> advance{};  // equal to width without a table

  // An empty font (all glyphs clear, every advance = width).
  static Font Blank(int width, int height, FontKind kind, bool has_width_table);
};

// Exact file size for a font of these properties.
size_t FontFileSize(int width, int height, FontKind kind, bool has_width_table);

// Throws std::invalid_argument for a cell size outside 1..15 x 1..16.
std::vector<uint8_t> EncodeFont(const Font& font);
// With the engine's checks (signature, kind, cell size, exact size).
Font DecodeFont(std::span<const uint8_t> data);

// The built-in 6x6 font of the engine as a Font.
Font BuiltinFont();

}  // namespace formats
