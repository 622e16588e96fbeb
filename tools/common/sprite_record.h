// The engine's sprite record built in memory from a grid of colour numbers.
// Sprite libraries are such records back to back; the library tools, the
// engine's tests and its benchmark all make their records here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sprite_record {

// Draw styles as the frame cycle knows them.
enum DrawStyle : uint8_t {
  kTransparent = 0,
  kOpaque = 1,
  kShadowBox = 2,
  kShadowShape = 3,
};

constexpr uint32_t kHeaderSize = 50;
// Largest record a heap block can hold (the block is 15 bytes larger).
constexpr uint32_t kMaxRecordSize = 65506;
// Row and column tables of an empty row or column.
constexpr int16_t kNoFirst = 16000;
constexpr int16_t kNoLast = -16000;

// Header field offsets (little-endian words unless noted).
namespace field {
constexpr uint32_t kPlaneOffset = 0;  // 4 words
constexpr uint32_t kRowBytes = 8;
constexpr uint32_t kHeight = 10;
constexpr uint32_t kPlaneMask = 12;  // 4 bytes
constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kWorkArea = 18;   // 20 bytes
constexpr uint32_t kSignature = 38;  // "QZ"
constexpr uint32_t kFormatVersion = 40;  // byte
constexpr uint32_t kDrawStyle = 41;      // byte
constexpr uint32_t kRowFirst = 42;
constexpr uint32_t kRowLast = 44;
constexpr uint32_t kColumnFirst = 46;
constexpr uint32_t kColumnLast = 48;
}  // namespace field

// A picture of colour numbers, row-major; colour 0 is transparent.
struct PixelGrid {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height bytes

  PixelGrid() = default;
  PixelGrid(uint32_t w, uint32_t h, uint8_t fill = 0)
      : width(w), height(h), pixels(std::size_t{w} * h, fill) {}
  uint8_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
  uint8_t& At(uint32_t x, uint32_t y) { return pixels[y * width + x]; }
};

// Record size for a sprite of that pixel size, in the standard layout:
// header, RowFirst, RowLast, ColumnFirst, ColumnLast, plane blocks 0..3.
uint32_t RecordSizeFor(uint32_t width, uint32_t height);

// The complete record of `grid`. Throws std::invalid_argument when the
// grid's pixel count does not match its size or the record would pass
// kMaxRecordSize.
std::vector<uint8_t> BuildRecord(const PixelGrid& grid,
                                 uint8_t draw_style = kTransparent);

}  // namespace sprite_record
