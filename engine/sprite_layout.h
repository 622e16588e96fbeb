// The sprite record: one sprite as a library file holds it and as the
// engine keeps it in memory. The engine's loaders, frame cycle, collision
// test and text sprites, the host tools and the fuzz targets all read and
// write records through this header, so the layout is spelled out here
// only. Header only, with no tie to the run time: the host tools include it
// as they are.
//
// Header (little-endian words unless noted):
//    0  PlaneOffset   4 words: record offset of plane block p, the pixels
//                     x with x mod 4 = p, RowBytes bytes per sprite row
//    8  RowBytes      bytes per row in a plane block; the sprite is
//                     4 * RowBytes pixels wide
//   10  SpriteHeight  rows
//   12  PlaneMask     4 bytes, 1 << p
//   16  RecordSize    bytes in the whole record
//   18  WorkArea      20 bytes, 0 in the files
//   38  "QZ"          the signature
//   40  FormatVersion byte, 1
//   41  DrawStyle     byte, 0..3
//   42  RowFirst, 44 RowLast: record offsets of two tables of SpriteHeight
//       signed words, the first and last column with a pixel in each row
//   46  ColumnFirst, 48 ColumnLast: record offsets of two tables of
//       4 * RowBytes signed words, the first and last row with a pixel in
//       each column
// An empty row or column holds kNoFirst and kNoLast.
#pragma once

#include <cstdint>

namespace sprite_layout {

namespace field {
inline constexpr uint32_t kPlaneOffset = 0;
inline constexpr uint32_t kRowBytes = 8;
inline constexpr uint32_t kHeight = 10;
inline constexpr uint32_t kPlaneMask = 12;
inline constexpr uint32_t kRecordSize = 16;
inline constexpr uint32_t kWorkArea = 18;
inline constexpr uint32_t kSignature = 38;
inline constexpr uint32_t kFormatVersion = 40;
inline constexpr uint32_t kDrawStyle = 41;
inline constexpr uint32_t kRowFirst = 42;
inline constexpr uint32_t kRowLast = 44;
inline constexpr uint32_t kColumnFirst = 46;
inline constexpr uint32_t kColumnLast = 48;
}  // namespace field

inline constexpr uint32_t kHeaderSize = 50;
inline constexpr uint32_t kPlanes = 4;
inline constexpr uint8_t kSignature[2] = {'Q', 'Z'};
inline constexpr uint8_t kFormatVersion = 1;
// Largest record a heap block can hold: the engine keeps each record in a
// block kBlockSlack bytes larger, from the block's first paragraph boundary.
inline constexpr uint32_t kMaxRecordSize = 65506;
inline constexpr uint32_t kBlockSlack = 15;
inline constexpr int16_t kNoFirst = 16000;
inline constexpr int16_t kNoLast = -16000;

enum DrawStyle : uint8_t {
  kTransparent = 0,  // pixels not 0 replace the page's
  kOpaque = 1,       // the whole row span, colour 0 included
  kShadowBox = 2,    // the row span darkened through the shadow table
  kShadowShape = 3,  // the page under pixels not 0 darkened
};
inline constexpr uint8_t kLastDrawStyle = kShadowShape;

// The words are read and written through a pointer to their first byte,
// so that the compiler sees two neighbouring bytes and makes one 16-bit
// access of them.
inline uint16_t WordAt(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
inline uint16_t ReadWord(const uint8_t* record, uint64_t at) { return WordAt(record + at); }
inline int16_t ReadSigned(const uint8_t* record, uint64_t at) { return int16_t(WordAt(record + at)); }
inline void WriteWord(uint8_t* record, uint64_t at, uint16_t value) {
  uint8_t* to = record + at;
  to[0] = uint8_t(value);
  to[1] = uint8_t(value >> 8);
}
// Entry i of the bound table that starts at `table`.
inline int16_t BoundAt(const uint8_t* table, int i) { return int16_t(WordAt(table + 2 * i)); }

// The header fields of a record of at least kHeaderSize bytes.
class RecordView {
 public:
  explicit RecordView(const uint8_t* record) : record_(record) {}

  uint16_t PlaneOffset(uint32_t plane) const {
    return ReadWord(record_, field::kPlaneOffset + 2 * plane);
  }
  uint16_t RowBytes() const { return ReadWord(record_, field::kRowBytes); }
  uint16_t Height() const { return ReadWord(record_, field::kHeight); }
  uint16_t RecordSize() const { return ReadWord(record_, field::kRecordSize); }
  bool HasSignature() const {
    return record_[field::kSignature] == kSignature[0] &&
           record_[field::kSignature + 1] == kSignature[1];
  }
  uint8_t Style() const { return record_[field::kDrawStyle]; }
  uint16_t RowFirstAt() const { return ReadWord(record_, field::kRowFirst); }
  uint16_t RowLastAt() const { return ReadWord(record_, field::kRowLast); }
  uint16_t ColumnFirstAt() const { return ReadWord(record_, field::kColumnFirst); }
  uint16_t ColumnLastAt() const { return ReadWord(record_, field::kColumnLast); }

 private:
  const uint8_t* record_;
};

// Where everything lies in a record of the standard layout, the one every
// writer makes: header, RowFirst, RowLast, ColumnFirst, ColumnLast, plane
// blocks 0..3. Worked out in 64 bits, so that the size of any picture can
// be checked against kMaxRecordSize before a record is made.
struct StandardLayout {
  uint64_t row_bytes, height;

  StandardLayout(uint32_t width, uint32_t rows) : row_bytes((uint64_t{width} + 3) / 4), height(rows) {}
  uint64_t RowFirst() const { return kHeaderSize; }
  uint64_t RowLast() const { return kHeaderSize + 2 * height; }
  uint64_t ColumnFirst() const { return kHeaderSize + 4 * height; }
  uint64_t ColumnLast() const { return ColumnFirst() + 8 * row_bytes; }
  uint64_t Columns() const { return 4 * row_bytes; }
  uint64_t Plane(uint32_t p) const { return ColumnFirst() + 16 * row_bytes + p * row_bytes * height; }
  uint64_t RecordSize() const { return Plane(kPlanes); }
};

// Writes the header of a standard-layout record of at most kMaxRecordSize
// bytes. The work area is left as it is: writers start from a zeroed record.
inline void WriteHeader(uint8_t* record, const StandardLayout& layout, uint8_t draw_style) {
  for (uint32_t p = 0; p < kPlanes; ++p) {
    WriteWord(record, field::kPlaneOffset + 2 * p, uint16_t(layout.Plane(p)));
    record[field::kPlaneMask + p] = uint8_t(1u << p);
  }
  WriteWord(record, field::kRowBytes, uint16_t(layout.row_bytes));
  WriteWord(record, field::kHeight, uint16_t(layout.height));
  WriteWord(record, field::kRecordSize, uint16_t(layout.RecordSize()));
  record[field::kSignature] = kSignature[0];
  record[field::kSignature + 1] = kSignature[1];
  record[field::kFormatVersion] = kFormatVersion;
  record[field::kDrawStyle] = draw_style;
  WriteWord(record, field::kRowFirst, uint16_t(layout.RowFirst()));
  WriteWord(record, field::kRowLast, uint16_t(layout.RowLast()));
  WriteWord(record, field::kColumnFirst, uint16_t(layout.ColumnFirst()));
  WriteWord(record, field::kColumnLast, uint16_t(layout.ColumnLast()));
}

}  // namespace sprite_layout
