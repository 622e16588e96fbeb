#include "platform/vga/scan_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::scan_rows {
namespace {

// Every set of row loops this processor runs (the portable one on any)
// against the definition, a pixel at a time: pixel 4c + k is the colour of
// byte `step` x c of plane k. The planes are exactly four planes long, so
// that a loop reading past the last row's bytes is seen by the sanitizers;
// the palette gives every index different blue, green and red bytes, and
// the planes hold every index.
TEST(ScanRows, EverySetGivesEachRowThePixelsOfItsDefinition) {
  std::vector<uint8_t> planes(4 * kPlaneSize);
  for (uint32_t i = 0; i < planes.size(); ++i) planes[i] = uint8_t((i * 2654435761u) >> 9);
  Palette palette;
  for (int i = 0; i < 256; ++i) {
    palette.Set(uint8_t(i), 0xFF000000u | ((uint32_t(i) * 0x9E3779B1u) >> 8));
  }
  struct Row {
    int step;  // 1: byte addressing, 4: doubleword addressing
    uint32_t address;
  };
  const Row rows[] = {
      {1, 0}, {1, 1}, {1, 0x7777}, {1, kPlaneSize - kClocks},
      {4, 0}, {4, 4}, {4, 0x9990}, {4, kPlaneSize - 4 * kClocks},
  };
  for (const Loops& loops : Supported()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << loops.name << " step " << row.step << " at "
                                        << row.address);
      std::vector<uint32_t> out(kRowPixels);
      RowLoop loop = row.step == 1 ? loops.byte_row : loops.doubleword_row;
      loop(planes.data() + row.address, palette, out.data());
      for (int x = 0; x < kRowPixels; ++x) {
        uint8_t index = planes[(x % 4) * kPlaneSize + row.address + uint32_t(row.step * (x / 4))];
        ASSERT_EQ(out[x], palette.colour(index)) << "pixel " << x;
      }
    }
  }
}

}  // namespace
}  // namespace pc::scan_rows
