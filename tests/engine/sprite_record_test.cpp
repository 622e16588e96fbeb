// The record builder against a hand-worked record of a 5x3 sprite: header,
// span tables (with the padding columns of the last byte), plane blocks.
#include "tools/common/sprite_record.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using sprite_record::BuildRecord;
using sprite_record::PixelGrid;

uint16_t Word(const std::vector<uint8_t>& r, uint32_t at) {
  return uint16_t(r[at] | (r[at + 1] << 8));
}

TEST(SpriteRecord, FiveByThreeSpriteInTheStandardLayout) {
  // . 1 2 . .
  // . . . . .
  // 3 . . . 4
  PixelGrid grid(5, 3);
  grid.At(1, 0) = 1;
  grid.At(2, 0) = 2;
  grid.At(0, 2) = 3;
  grid.At(4, 2) = 4;
  std::vector<uint8_t> r = BuildRecord(grid, sprite_record::kShadowShape);

  // R = 2 bytes per row, H = 3: 50 + 4H + 16R + 4RH.
  ASSERT_EQ(r.size(), 118u);
  EXPECT_EQ(Word(r, 16), 118);
  EXPECT_EQ(Word(r, 8), 2);
  EXPECT_EQ(Word(r, 10), 3);
  EXPECT_EQ(r[38], 'Q');
  EXPECT_EQ(r[39], 'Z');
  EXPECT_EQ(r[40], 1);
  EXPECT_EQ(r[41], 3);
  const uint16_t plane_offsets[4] = {94, 100, 106, 112};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Word(r, 2 * p), plane_offsets[p]);
    EXPECT_EQ(r[12 + p], 1 << p);
  }
  for (uint32_t b = 18; b < 38; ++b) EXPECT_EQ(r[b], 0) << "work area " << b;

  ASSERT_EQ(Word(r, 42), 50);
  ASSERT_EQ(Word(r, 44), 56);
  const int16_t row_first[3] = {1, 16000, 0}, row_last[3] = {2, -16000, 4};
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(int16_t(Word(r, 50 + 2 * y)), row_first[y]) << "row " << y;
    EXPECT_EQ(int16_t(Word(r, 56 + 2 * y)), row_last[y]) << "row " << y;
  }
  ASSERT_EQ(Word(r, 46), 62);
  ASSERT_EQ(Word(r, 48), 78);
  const int16_t column_first[8] = {2, 0, 0, 16000, 2, 16000, 16000, 16000};
  const int16_t column_last[8] = {2, 0, 0, -16000, 2, -16000, -16000, -16000};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(int16_t(Word(r, 62 + 2 * x)), column_first[x]) << "column " << x;
    EXPECT_EQ(int16_t(Word(r, 78 + 2 * x)), column_last[x]) << "column " << x;
  }

  // Pixel (x, y) is byte y * R + x / 4 of plane block x mod 4.
  std::vector<uint8_t> planes(r.begin() + 94, r.end());
  std::vector<uint8_t> expected(24, 0);
  expected[0 * 6 + 2 * 2 + 0] = 3;  // (0, 2)
  expected[0 * 6 + 2 * 2 + 1] = 4;  // (4, 2)
  expected[1 * 6 + 0] = 1;          // (1, 0)
  expected[2 * 6 + 0] = 2;          // (2, 0)
  EXPECT_EQ(planes, expected);
}

TEST(SpriteRecord, RejectsGridsItCannotHold) {
  // 256 x 248: 50 + 992 + 1024 + 63488 = 65554 bytes, beyond 65506.
  EXPECT_THROW(BuildRecord(PixelGrid(256, 248)), std::invalid_argument);
  EXPECT_NO_THROW(BuildRecord(PixelGrid(256, 247)));
  PixelGrid short_grid(4, 4);
  short_grid.pixels.pop_back();
  EXPECT_THROW(BuildRecord(short_grid), std::invalid_argument);
}

}  // namespace
