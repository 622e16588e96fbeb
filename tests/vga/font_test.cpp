#include "platform/vga/fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::fonts {
namespace {

struct FontView {
  const uint8_t* glyphs;
  int height;
  uint8_t Row(int code, int y) const { return glyphs[code * height + y]; }
  // Column x of a glyph as a bit pattern over its rows.
  std::vector<bool> Column(int code, int x) const {
    std::vector<bool> bits;
    for (int y = 0; y < height; ++y) bits.push_back((Row(code, y) << x) & 0x80);
    return bits;
  }
};

std::vector<FontView> BothFonts() {
  return {{Font8x8().data(), 8}, {Font8x16().data(), 16}};
}

// Line-drawing characters meet their neighbours: an arm that leaves a cell
// at one edge lines up with the same kind of arm entering at the opposite
// edge of the next cell.
TEST(FontTest, LineCharactersJoinAcrossCells) {
  struct Join {
    int leaving, entering;
    bool vertical;  // leaving at the bottom (else at the right)
  };
  const Join joins[] = {
      {0xB3, 0xC5, true},  {0xDA, 0xC0, true},  {0xC2, 0xB3, true},  {0xBA, 0xCE, true},
      {0xC9, 0xC8, true},  {0xCB, 0xBA, true},  {0xD1, 0xCF, true},  {0xD2, 0xD0, true},
      {0xC4, 0xC5, false}, {0xDA, 0xBF, false}, {0xC3, 0xC4, false}, {0xCD, 0xCE, false},
      {0xC9, 0xBB, false}, {0xCC, 0xCD, false}, {0xC7, 0xB6, false}, {0xD5, 0xB8, false},
  };
  for (const FontView& font : BothFonts()) {
    for (const Join& j : joins) {
      if (j.vertical) {
        EXPECT_EQ(font.Row(j.leaving, font.height - 1), font.Row(j.entering, 0))
            << font.height << std::hex << " " << j.leaving << "/" << j.entering;
        EXPECT_NE(font.Row(j.entering, 0), 0);
      } else {
        EXPECT_EQ(font.Column(j.leaving, 7), font.Column(j.entering, 0))
            << font.height << std::hex << " " << j.leaving << "/" << j.entering;
      }
    }
  }
}

// The double lines keep their gap open where they turn: the inner corner
// of a double-line corner has no pixel between the two lines.
TEST(FontTest, DoubleLineCornersStayOpenInside) {
  for (const FontView& font : BothFonts()) {
    int cy = font.height / 2 - 1;
    // In the upper-left corner (C9h) the pixel between the lines (row cy,
    // column 3) is clear, and so is the one inside the inner corner.
    EXPECT_FALSE((font.Row(0xC9, cy) << 3) & 0x80) << font.height;
    EXPECT_FALSE((font.Row(0xC9, cy + 2) << 5) & 0x80) << font.height;
    EXPECT_TRUE((font.Row(0xC9, cy + 1) << 4) & 0x80) << font.height;
  }
}

TEST(FontTest, EveryPrintableCharacterHasPixelsAndSpacesHaveNone) {
  for (const FontView& font : BothFonts()) {
    for (int code = 0; code < 256; ++code) {
      bool blank = true;
      for (int y = 0; y < font.height; ++y) blank = blank && font.Row(code, y) == 0;
      bool should_be_blank = code == 0x00 || code == 0x20 || code == 0xFF;
      EXPECT_EQ(blank, should_be_blank) << font.height << " " << code;
    }
  }
}

}  // namespace
}  // namespace pc::fonts
