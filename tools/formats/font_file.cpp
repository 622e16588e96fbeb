/*
 * Converts between the Font structure and the bytes of a font file, and makes a Font from the
 * engine's built-in glyph table. Encoding and decoding share the cell check and the row size
 * calculation, and their monochrome row helpers mirror each other, so a change to the bit or byte
 * order must be made in both. Decoding checks the header and the exact size before it reads glyph
 * rows, then fills a blank font from one running pointer.
 */
#include "tools/formats/font_file.h"

#include <stdexcept>
#include <string>

#include "engine/builtin_font.h"

namespace formats {
namespace {

using font_layout::FontHeader;
using font_layout::kHeaderSize;

// Runs on both encoding and decoding. The width limit of 15 also lets a monochrome row fit the
// 16-bit word used by the row helpers.
void CheckCell(int width, int height) {
  if (width < 1 || width > kMaxFontWidth || height < 1 || height > kMaxFontHeight) {
    throw std::invalid_argument("font cell must be 1..15 wide and 1..16 high, not " +
                                std::to_string(width) + "x" + std::to_string(height));
  }
}

int MonoRowBytes(int width) { return FontHeader::MonoRowBytesFor(width); }

// Bytes of one glyph: a 6x6 cell takes 6 in monochrome and 36 in colour.
size_t GlyphBytes(int width, int height, FontKind kind) {
  return size_t(height) * (kind == FontKind::kColour ? width : MonoRowBytes(width));
}

// The leftmost pixel goes to the highest used bit. With width 10, ink at x = 0 sets bit 9, so the
// word is 0x200 and the bytes are 00 02.
void EncodeMonoRow(const PixelGrid& glyph, int y, std::vector<uint8_t>& out) {
  uint16_t word = 0;
  for (uint32_t x = 0; x < glyph.width; ++x) {
    if (glyph.At(x, y) != 0) word |= uint16_t(1u << (glyph.width - 1 - x));
  }
  out.push_back(word & 0xFF);
  if (MonoRowBytes(glyph.width) == 2) out.push_back(word >> 8);
}

// Inverse of EncodeMonoRow. The second byte is read only for cells wider than 8, as narrower rows
// have just one.
void DecodeMonoRow(const uint8_t* row, PixelGrid& glyph, int y) {
  uint16_t word = row[0];
  if (MonoRowBytes(glyph.width) == 2) word |= uint16_t(row[1] << 8);
  for (uint32_t x = 0; x < glyph.width; ++x) glyph.At(x, y) = (word >> (glyph.width - 1 - x)) & 1;
}

}  // namespace

// Filling the advances with the width keeps them valid for a font without a table, where nothing
// else sets them.
Font Font::Blank(int width, int height, FontKind kind, bool has_width_table) {
  CheckCell(width, height);
  Font font;
  font.width = width;
  font.height = height;
  font.kind = kind;
  font.has_width_table = has_width_table;
  for (PixelGrid& g : font.glyphs) g = PixelGrid(width, height);
  font.advance.fill(uint8_t(width));
  return font;
}

// A 6x6 monochrome font takes 6 + 256 * 6 = 1542 bytes, or 1798 with a width table.
size_t FontFileSize(int width, int height, FontKind kind, bool has_width_table) {
  return kHeaderSize + font_layout::kCharacters * GlyphBytes(width, height, kind) +
         (has_width_table ? font_layout::kCharacters : 0);
}

std::vector<uint8_t> EncodeFont(const Font& font) {
  CheckCell(font.width, font.height);
  std::vector<uint8_t> out(kHeaderSize);
  FontHeader::Write(out.data(), uint8_t(font.width), uint8_t(font.height),
                    uint8_t(uint8_t(font.kind) | (font.has_width_table ? kWidthTableFlag : 0)));
  for (const PixelGrid& glyph : font.glyphs) {
    // The rows carry no size of their own, so a glyph of another size would shift the data of
    // those after it.
    if (glyph.width != uint32_t(font.width) || glyph.height != uint32_t(font.height)) {
      throw std::invalid_argument("glyph size differs from the font cell");
    }
    for (int y = 0; y < font.height; ++y) {
      if (font.kind == FontKind::kColour) {
        for (int x = 0; x < font.width; ++x) out.push_back(glyph.At(x, y));
      } else {
        EncodeMonoRow(glyph, y, out);
      }
    }
  }
  if (font.has_width_table) out.insert(out.end(), font.advance.begin(), font.advance.end());
  return out;
}

Font DecodeFont(std::span<const uint8_t> data) {
  // The length test comes first, so the signature is not read from data shorter than a header.
  if (data.size() < kHeaderSize || !FontHeader(data.data()).SignatureMatches()) {
    throw std::invalid_argument("no font file signature");
  }
  const FontHeader header(data.data());
  const int width = header.width, height = header.height;
  const int kind_bits = header.Kind();
  const bool table = header.HasWidthTable();
  // Must precede the cast to FontKind, which has just the values 0 and 1.
  if (kind_bits > 1) throw std::invalid_argument("unknown font kind " + std::to_string(kind_bits));
  CheckCell(width, height);
  const FontKind kind = FontKind(kind_bits);
  // With the exact size established, the loops and the table copy below need no bounds checks.
  if (data.size() != FontFileSize(width, height, kind, table)) {
    throw std::invalid_argument("font file of " + std::to_string(data.size()) + " bytes, expected " +
                                std::to_string(FontFileSize(width, height, kind, table)));
  }
  Font font = Font::Blank(width, height, kind, table);
  const size_t row_bytes = kind == FontKind::kColour ? width : MonoRowBytes(width);
  const uint8_t* at = data.data() + kHeaderSize;
  for (PixelGrid& glyph : font.glyphs) {
    for (int y = 0; y < height; ++y, at += row_bytes) {
      if (kind == FontKind::kColour) {
        for (int x = 0; x < width; ++x) glyph.At(x, y) = at[x];
      } else {
        DecodeMonoRow(at, glyph, y);
      }
    }
  }
  // The glyph loop has moved the pointer past the last row, which is where the table starts.
  if (table) std::copy(at, at + 256, font.advance.begin());
  return font;
}

Font BuiltinFont() {
  constexpr int kSize = 6;
  Font font = Font::Blank(kSize, kSize, FontKind::kMonochrome, false);
  for (int c = 0; c < 256; ++c) {
    for (int y = 0; y < kSize; ++y) {
      // Six bytes per character, one per row, with the leftmost pixel in bit 5.
      const uint8_t row = kBuiltinFont[c * kSize + y];
      for (int x = 0; x < kSize; ++x) font.glyphs[c].At(x, y) = (row >> (kSize - 1 - x)) & 1;
    }
  }
  return font;
}

}  // namespace formats
