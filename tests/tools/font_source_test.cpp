// Fonts from pixel art and PNG sheets, and the fire recolouring.
#include "tools/fonttool/font_source.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using formats::FontKind;

TEST(FontFromArt, OriginAdvanceAndInk) {
  const formats::Font font = fonttool::FontFromArt(
      "font 8 6 mono widths\n"
      "origin 1 2\n"
      "space 3\n"
      "key # 9\n"
      "begin glyph A\n"
      "##.\n"
      "#.#\n"
      "end\n"
      "begin glyph 0x42 7\n"
      "#\n"
      "end\n");
  EXPECT_EQ(font.glyphs['A'].At(1, 2), 1);  // monochrome: any colour is ink
  EXPECT_EQ(font.glyphs['A'].At(3, 3), 1);
  EXPECT_EQ(font.glyphs['A'].At(0, 0), 0);
  EXPECT_EQ(font.advance['A'], 5);  // ink up to column 3, one column of gap
  EXPECT_EQ(font.advance['B'], 7);  // given
  EXPECT_EQ(font.advance[' '], 3);  // no ink
}

TEST(FontFromArt, RefusesWhatDoesNotFit) {
  EXPECT_THROW(fonttool::FontFromArt("begin glyph A\n#\nend\n"), std::invalid_argument);  // no font line
  EXPECT_THROW(fonttool::FontFromArt("font 2 2 mono\nbegin glyph A\n###\nend\n"), std::invalid_argument);
  EXPECT_THROW(fonttool::FontFromArt("font 4 4 mono\nbegin glyph 300\n#\nend\n"), std::invalid_argument);
  EXPECT_THROW(fonttool::FontFromArt("font 4 4 grey\n"), std::invalid_argument);
  // A binary file given by mistake: its bytes are shown escaped, never raw.
  try {
    fonttool::FontFromArt("font 4 4 mono\n\x1b[2J\x7f\xff\n");
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "line 2: unknown directive \\x1B[2J\\x7F\\xFF");
  }
}

TEST(FontFromSheet, CellsInCodeOrder) {
  formats::PngImage sheet;
  sheet.width = 16 * 2;
  sheet.height = 16 * 3;
  sheet.indexed = true;
  sheet.indices.assign(sheet.width * sheet.height, 0);
  sheet.rgba.assign(sheet.width * sheet.height * 4, 0xFF);
  // Character 17 is cell (1, 1): its pixel (1, 2) at sheet (3, 5).
  sheet.indices[5 * sheet.width + 3] = 42;
  fonttool::SheetOptions options;
  options.width = 2;
  options.height = 3;
  options.kind = FontKind::kColour;
  const formats::Font font = fonttool::FontFromSheet(sheet, options);
  EXPECT_EQ(font.glyphs[17].At(1, 2), 42);
  options.width = 3;
  EXPECT_THROW(fonttool::FontFromSheet(sheet, options), std::invalid_argument);
}

TEST(FireFont, FlamesAroundTheStrokesInRampColoursOnly) {
  formats::Font mono = formats::Font::Blank(8, 10, FontKind::kMonochrome, true);
  for (int y = 4; y < 9; ++y) mono.glyphs['I'].At(3, y) = 1;
  mono.advance['I'] = 5;
  const std::vector<uint8_t> ramp = {40, 41, 42, 43, 44, 45};
  const formats::Font fire = fonttool::FireFont(mono, ramp);
  EXPECT_EQ(fire.kind, FontKind::kColour);
  const formats::PixelGrid& g = fire.glyphs['I'];
  for (int y = 4; y < 9; ++y) EXPECT_GE(g.At(3, y), 43) << y;  // the stroke is hot
  EXPECT_GT(g.At(3, 8), g.At(3, 4));                            // hottest at its foot
  EXPECT_EQ(g.At(2, 6), 40);                                    // glow beside it
  EXPECT_EQ(g.At(4, 9), 40);                                    // and under it
  for (uint8_t p : g.pixels) EXPECT_TRUE(p == 0 || (p >= 40 && p <= 45));
  EXPECT_EQ(g.At(0, 6), 0);
  EXPECT_EQ(fire.advance['I'], 6);
  EXPECT_THROW(fonttool::FireFont(mono, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(fonttool::FireFont(fire, ramp), std::invalid_argument);
}

}  // namespace
