/*
 * Turns a grid of colour numbers into one sprite record: a header, tables of the first and last
 * inked pixel per row and column, and the pixels split over four planes. BuildRecord checks the
 * sizes and allocates the whole record first, because the writers store at offsets taken from the
 * layout and never grow the buffer.
 */
#include "tools/common/sprite_record.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sprite_record {
namespace {

using sprite_layout::StandardLayout;
using sprite_layout::WriteWord;

// First and last index of a non-zero pixel along a line of `count` pixels.
template <typename PixelAt>
std::pair<int16_t, int16_t> Extent(uint32_t count, PixelAt pixel_at) {
  // A line without ink keeps both markers. Pixels 0 5 0 7 0 give first 1 and last 3.
  int16_t first = kNoFirst, last = kNoLast;
  for (uint32_t i = 0; i < count; ++i) {
    if (pixel_at(i) == 0) continue;
    if (first == kNoFirst) first = int16_t(i);
    last = int16_t(i);
  }
  return {first, last};
}

void WriteSpanTables(std::vector<uint8_t>& out, const StandardLayout& l,
                     const PixelGrid& g) {
  for (uint32_t y = 0; y < l.height; ++y) {
    auto [first, last] = Extent(g.width, [&](uint32_t x) { return g.At(x, y); });
    WriteWord(out.data(), l.RowFirst() + 2 * y, uint16_t(first));
    WriteWord(out.data(), l.RowLast() + 2 * y, uint16_t(last));
  }
  // Columns run over the whole 4 * RowBytes; the padding columns are empty.
  for (uint32_t x = 0; x < l.Columns(); ++x) {
    // Past the picture's width the lambda answers 0 without calling At, which would index into the
    // next row or, on the last one, beyond the pixels.
    auto [first, last] = Extent(g.height, [&](uint32_t y) {
      return x < g.width ? g.At(x, y) : uint8_t{0};
    });
    WriteWord(out.data(), l.ColumnFirst() + 2 * x, uint16_t(first));
    WriteWord(out.data(), l.ColumnLast() + 2 * x, uint16_t(last));
  }
}

void WritePlanes(std::vector<uint8_t>& out, const StandardLayout& l,
                 const PixelGrid& g) {
  // Neighbouring pixels go to different planes: x = 6 lands in plane 2, byte 1 of its row.
  for (uint32_t y = 0; y < g.height; ++y)
    for (uint32_t x = 0; x < g.width; ++x)
      out[l.Plane(x % 4) + y * l.row_bytes + x / 4] = g.At(x, y);
}

}  // namespace

uint32_t RecordSizeFor(uint32_t width, uint32_t height) {
  // Clamping keeps a huge sprite from wrapping to a small 32-bit size that would slip under
  // BuildRecord's limit.
  return uint32_t(std::min<uint64_t>(StandardLayout(width, height).RecordSize(), UINT32_MAX));
}

std::vector<uint8_t> BuildRecord(const PixelGrid& grid, uint8_t draw_style) {
  if (grid.pixels.size() != std::size_t{grid.width} * grid.height)
    throw std::invalid_argument("pixel grid size does not match its pixels");
  uint32_t size = RecordSizeFor(grid.width, grid.height);
  if (size > kMaxRecordSize)
    throw std::invalid_argument("sprite of " + std::to_string(grid.width) +
                                "x" + std::to_string(grid.height) +
                                " pixels needs a record above " +
                                std::to_string(kMaxRecordSize) + " bytes");
  // The zero fill matters: WritePlanes skips the padding pixels, which must read as transparent.
  std::vector<uint8_t> out(size, 0);
  const StandardLayout layout(grid.width, grid.height);
  sprite_layout::WriteHeader(out.data(), layout, draw_style);
  WriteSpanTables(out, layout, grid);
  WritePlanes(out, layout, grid);
  return out;
}

}  // namespace sprite_record
