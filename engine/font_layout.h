// The font file: its header and the size that header calls for. The
// engine's font loader reads it through this header; header only, with no
// tie to the run time, so the host tools can include it as well.
//
//   0   "FNT"
//   3   cell width W (at most 15)
//   4   cell height H (1..16)
//   5   flags: bit 7, a 256-byte width table ends the file; bits 0..6, the
//       kind: 0 monochrome, 1 colour
//   6   characters 0..255, H rows each. Monochrome: (W + 7) / 8 bytes a
//       row, the low byte of the row word first; pixel x is bit W - 1 - x
//       of the row. Colour: W bytes a row, 0 = no ink.
// The size is exact.
#pragma once

#include <cstdint>

namespace font_layout {

namespace field {
inline constexpr uint32_t kSignature = 0;
inline constexpr uint32_t kCellWidth = 3;
inline constexpr uint32_t kCellHeight = 4;
inline constexpr uint32_t kFlags = 5;
}  // namespace field

inline constexpr uint32_t kHeaderSize = 6;
inline constexpr uint8_t kSignature[3] = {'F', 'N', 'T'};
inline constexpr uint8_t kWidthTableFlag = 0x80;
inline constexpr uint8_t kMonochrome = 0;
inline constexpr uint8_t kColour = 1;
inline constexpr int kMaxCellWidth = 15;
inline constexpr int kMaxCellHeight = 16;
inline constexpr int kCharacters = 256;

// The header of a font file, from its first kHeaderSize bytes.
struct FontHeader {
  uint8_t signature[3];
  uint8_t width, height, flags;

  explicit FontHeader(const uint8_t* bytes)
      : signature{bytes[field::kSignature], bytes[field::kSignature + 1],
                  bytes[field::kSignature + 2]},
        width(bytes[field::kCellWidth]),
        height(bytes[field::kCellHeight]),
        flags(bytes[field::kFlags]) {}

  // Writes a header with the signature at `bytes`.
  static void Write(uint8_t* bytes, uint8_t cell_width, uint8_t cell_height, uint8_t flag_bits) {
    for (int i = 0; i < 3; ++i) bytes[field::kSignature + i] = kSignature[i];
    bytes[field::kCellWidth] = cell_width;
    bytes[field::kCellHeight] = cell_height;
    bytes[field::kFlags] = flag_bits;
  }
  static int MonoRowBytesFor(int cell_width) { return (cell_width + 7) / 8; }

  bool SignatureMatches() const {
    return signature[0] == kSignature[0] && signature[1] == kSignature[1] &&
           signature[2] == kSignature[2];
  }
  uint8_t Kind() const { return flags & ~kWidthTableFlag; }
  bool HasWidthTable() const { return (flags & kWidthTableFlag) != 0; }
  int MonoRowBytes() const { return MonoRowBytesFor(width); }
  int32_t ExpectedSize() const {
    int32_t row_bytes = Kind() == kMonochrome ? MonoRowBytes() : width;
    return int32_t(kHeaderSize) + kCharacters * height * row_bytes +
           (HasWidthTable() ? kCharacters : 0);
  }
  // The signature, a known kind, a cell the engine can hold and the exact
  // size.
  bool Valid(int32_t file_size) const {
    return SignatureMatches() &&
           (Kind() == kMonochrome || Kind() == kColour) &&
           width <= kMaxCellWidth && height >= 1 && height <= kMaxCellHeight &&
           file_size == ExpectedSize();
  }
};

}  // namespace font_layout
