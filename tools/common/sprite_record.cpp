#include "tools/common/sprite_record.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sprite_record {
namespace {

uint32_t RowBytesFor(uint32_t width) { return (width + 3) / 4; }

void PutWord(std::vector<uint8_t>& out, uint32_t at, uint16_t value) {
  out[at] = value & 0xFF;
  out[at + 1] = value >> 8;
}

// Offsets of the tables and plane blocks in the standard layout.
struct Layout {
  uint32_t row_bytes, height;
  uint32_t row_first, row_last, column_first, column_last, planes;

  Layout(uint32_t width, uint32_t h)
      : row_bytes(RowBytesFor(width)),
        height(h),
        row_first(kHeaderSize),
        row_last(kHeaderSize + 2 * h),
        column_first(kHeaderSize + 4 * h),
        column_last(kHeaderSize + 4 * h + 8 * row_bytes),
        planes(kHeaderSize + 4 * h + 16 * row_bytes) {}
  uint32_t Plane(uint32_t p) const { return planes + p * row_bytes * height; }
};

void WriteHeader(std::vector<uint8_t>& out, const Layout& l,
                 uint8_t draw_style) {
  for (uint32_t p = 0; p < 4; ++p) {
    PutWord(out, field::kPlaneOffset + 2 * p, l.Plane(p));
    out[field::kPlaneMask + p] = uint8_t(1u << p);
  }
  PutWord(out, field::kRowBytes, l.row_bytes);
  PutWord(out, field::kHeight, l.height);
  PutWord(out, field::kRecordSize, uint16_t(out.size()));
  out[field::kSignature] = 'Q';
  out[field::kSignature + 1] = 'Z';
  out[field::kFormatVersion] = 1;
  out[field::kDrawStyle] = draw_style;
  PutWord(out, field::kRowFirst, l.row_first);
  PutWord(out, field::kRowLast, l.row_last);
  PutWord(out, field::kColumnFirst, l.column_first);
  PutWord(out, field::kColumnLast, l.column_last);
}

// First and last index of a non-zero pixel along a line of `count` pixels.
template <typename PixelAt>
std::pair<int16_t, int16_t> Extent(uint32_t count, PixelAt pixel_at) {
  int16_t first = kNoFirst, last = kNoLast;
  for (uint32_t i = 0; i < count; ++i) {
    if (pixel_at(i) == 0) continue;
    if (first == kNoFirst) first = int16_t(i);
    last = int16_t(i);
  }
  return {first, last};
}

void WriteSpanTables(std::vector<uint8_t>& out, const Layout& l,
                     const PixelGrid& g) {
  for (uint32_t y = 0; y < l.height; ++y) {
    auto [first, last] = Extent(g.width, [&](uint32_t x) { return g.At(x, y); });
    PutWord(out, l.row_first + 2 * y, uint16_t(first));
    PutWord(out, l.row_last + 2 * y, uint16_t(last));
  }
  // Columns run over the whole 4 * RowBytes; the padding columns are empty.
  for (uint32_t x = 0; x < 4 * l.row_bytes; ++x) {
    auto [first, last] = Extent(l.height, [&](uint32_t y) {
      return x < g.width ? g.At(x, y) : uint8_t{0};
    });
    PutWord(out, l.column_first + 2 * x, uint16_t(first));
    PutWord(out, l.column_last + 2 * x, uint16_t(last));
  }
}

void WritePlanes(std::vector<uint8_t>& out, const Layout& l,
                 const PixelGrid& g) {
  for (uint32_t y = 0; y < g.height; ++y)
    for (uint32_t x = 0; x < g.width; ++x)
      out[l.Plane(x % 4) + y * l.row_bytes + x / 4] = g.At(x, y);
}

}  // namespace

uint32_t RecordSizeFor(uint32_t width, uint32_t height) {
  uint64_t r = RowBytesFor(width), h = height;
  uint64_t size = kHeaderSize + 4 * h + 16 * r + 4 * r * h;
  return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

std::vector<uint8_t> BuildRecord(const PixelGrid& grid, uint8_t draw_style) {
  if (grid.pixels.size() != std::size_t{grid.width} * grid.height)
    throw std::invalid_argument("pixel grid size does not match its pixels");
  uint32_t size = RecordSizeFor(grid.width, grid.height);
  if (size > kMaxRecordSize)
    throw std::invalid_argument("sprite of " + std::to_string(grid.width) +
                                "x" + std::to_string(grid.height) +
                                " pixels needs a record above 65506 bytes");
  std::vector<uint8_t> out(size, 0);
  Layout layout(grid.width, grid.height);
  WriteHeader(out, layout, draw_style);
  WriteSpanTables(out, layout, grid);
  WritePlanes(out, layout, grid);
  return out;
}

}  // namespace sprite_record
