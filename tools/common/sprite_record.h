// The engine's sprite record built in memory from a grid of colour numbers.
// Sprite libraries are such records back to back; the library tools, the
// engine's tests and its benchmark all make their records here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sprite_layout.h"

namespace sprite_record {

// The record's layout (engine/sprite_layout.h), under the names the tools
// know it by.
namespace field = sprite_layout::field;
using sprite_layout::DrawStyle;
using sprite_layout::kHeaderSize;
using sprite_layout::kMaxRecordSize;
using sprite_layout::kNoFirst;
using sprite_layout::kNoLast;
using sprite_layout::kOpaque;
using sprite_layout::kShadowBox;
using sprite_layout::kShadowShape;
using sprite_layout::kTransparent;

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
