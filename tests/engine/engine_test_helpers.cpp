/*
 * Reads and writes pixels directly in the machine's memory, so tests can prepare and check
 * pictures without the engine's drawing code. Pictures are split into four planes by x & 3, with
 * 80 bytes a row for pages and background and 4 for tiles. Coordinates are not checked.
 */
#include "tests/engine/engine_test_helpers.h"

#include <cstring>

#include "platform/runtime/runtime.h"

namespace engine_test {
namespace {

// Pixel (5, 2) lies in plane 1 at byte 80 * 2 + 1 = 161 of the page.
uint8_t* PlaneByte(int page, int x, int y) {
  return rt::Machine().VideoPlanes() + (x & 3) * 0x10000 +
         engine::PageOffset[page] + 80 * y + x / 4;
}

// The planes follow each other 16000 bytes apart, 200 rows of 80, so pixel (5, 2) is at 16000 +
// 161.
uint8_t* BackgroundByte(int x, int y) {
  return rt::HostPtr(pc::FarPtr{0, engine::BackgroundSeg}) +
         (x & 3) * 16000 + 80 * y + x / 4;
}

}  // namespace

void PlaceRecord(int n, const std::vector<uint8_t>& record) {
  uint32_t size = uint32_t(record.size()) + 15;
  pc::FarPtr block = rt::GetMem(size);
  // Rounds up to a paragraph within the 15 spare bytes: block offset 8 gives (8 + 15) / 16 = 1,
  // the next segment.
  uint16_t seg = uint16_t(block.segment + (block.offset + 15) / 16);
  std::memcpy(rt::HostPtr(pc::FarPtr{0, seg}), record.data(), record.size());
  engine::SpriteMem[n] = block;
  // Kept in 16 bits, so a record may have at most 65520 bytes.
  engine::SpriteMemSize[n] = uint16_t(size);
  engine::SpriteSeg[n] = seg;
}

void PlaceSprite(int n, const PixelGrid& grid, uint8_t style) {
  PlaceRecord(n, sprite_record::BuildRecord(grid, style));
}

uint8_t PagePixel(int page, int x, int y) { return *PlaneByte(page, x, y); }
void SetPagePixel(int page, int x, int y, uint8_t colour) {
  *PlaneByte(page, x, y) = colour;
}
uint8_t BackgroundPixel(int x, int y) { return *BackgroundByte(x, y); }
void SetBackgroundPixel(int x, int y, uint8_t colour) {
  *BackgroundByte(x, y) = colour;
}

void PaintBackground(const std::function<uint8_t(int, int)>& colour) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) SetBackgroundPixel(x, y, colour(x, y));
}

void PaintPage(int page, const std::function<uint8_t(int, int)>& colour) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) SetPagePixel(page, x, y, colour(x, y));
}

// A tile takes 64 bytes in each plane: pixel (6, 1) of tile 2 is in plane 2 at 128 + 4 + 1 = 133.
void PaintTile(int t, const std::function<uint8_t(int, int)>& colour) {
  uint8_t* planes = rt::Machine().VideoPlanes();
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 16; ++u)
      planes[(u & 3) * 0x10000 + engine::PageOffset[3] + t * 64 + 4 * v +
             u / 4] = colour(u, v);
}

uint8_t TilePixel(int t, int u, int v) {
  return rt::Machine().VideoPlanes()[(u & 3) * 0x10000 + engine::PageOffset[3] +
                                     t * 64 + 4 * v + u / 4];
}

}  // namespace engine_test
