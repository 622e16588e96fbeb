/*
 * Checks the glyphs of the built-in font straight from its table of six bytes a character. Glyph
 * cuts out the rows of one code, and Columns merges them into a mask of the columns used, which
 * shows whether a glyph is blank, leaves a gap or spans its cell. Bit 5 is the leftmost column and
 * bit 0 the sixth.
 */
#include "engine/builtin_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using Rows = std::array<uint8_t, 6>;

Rows Glyph(int code) {
  Rows rows{};
  // 'A' is code 65, so its rows are bytes 390 to 395.
  for (int r = 0; r < 6; ++r) rows[r] = kBuiltinFont[code * 6 + r];
  return rows;
}

uint8_t Columns(int code) {
  uint8_t used = 0;
  for (uint8_t row : Glyph(code)) used |= row;
  return used;
}

TEST(BuiltinFont, TellingRowsOfAAndZero) {
  EXPECT_EQ(Glyph('A'), (Rows{0x00, 0x1C, 0x32, 0x3E, 0x32, 0x32}));
  EXPECT_EQ(Glyph('0'), (Rows{0x00, 0x1C, 0x26, 0x2A, 0x32, 0x1C}));
}

TEST(BuiltinFont, BlankCodes) {
  for (int code : {0, 32, 255}) EXPECT_EQ(Glyph(code), Rows{}) << code;
}

TEST(BuiltinFont, LettersAndDigitsKeepTheSixthColumnClearAndAreDrawn) {
  const std::string chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (char ch : chars) {
    const uint8_t used = Columns(static_cast<unsigned char>(ch));
    // The rows of 'A' merge to 0x3E: bit 0 is free and keeps neighbouring letters apart.
    EXPECT_EQ(used & 0x01, 0) << ch;
    EXPECT_NE(used, 0) << ch;
  }
}

TEST(BuiltinFont, EveryPrintableCodeHasInk) {
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    EXPECT_NE(Columns(code), 0) << code;
  }
}

// Horizontal strokes and shades must span the whole cell so that frames and
// filled areas join up with their neighbours.
TEST(BuiltinFont, HorizontalBoxLinesAndShadesReachAllSixColumns) {
  for (int code : {176, 177, 178, 193, 194, 196, 197, 202, 203, 205, 207,
                   208, 209, 210, 215, 216, 219, 220, 223}) {
    EXPECT_EQ(Columns(code), 0x3F) << code;
  }
}

TEST(BuiltinFont, VerticalBoxLinesReachAllSixRows) {
  for (int code : {179, 180, 185, 186, 195, 197, 204, 215, 216}) {
    for (uint8_t row : Glyph(code)) EXPECT_NE(row, 0) << code;
  }
}

}  // namespace
