// The inner loops of the 256-colour scan-out: the 320 pixels of one row,
// from the four planes through the palette, for a row whose 80 character
// clocks step straight through the planes (byte addressing: the next
// address per clock; doubleword addressing: four further) without
// wrapping. Each clock gives four pixels, one byte from each plane at the
// clock's address.
//
// There are two sets of these loops: a portable one, which looks up one
// pixel at a time, and one for processors with the AVX-512 byte permutes,
// which looks up one colour byte of 64 pixels in a few instructions. The
// adapter takes the fastest set the processor runs; both give the same
// pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pc::scan_rows {

constexpr uint32_t kPlaneSize = 0x10000;
constexpr int kClocks = 80;
constexpr int kRowPixels = 4 * kClocks;

// The DAC's colours as the scan-out writes them (0xFFRRGGBB; always
// opaque), and the same colours split into a table per colour byte.
class Palette {
 public:
  void Set(uint8_t index, uint32_t colour);
  uint32_t colour(uint8_t index) const { return colours_[index]; }
  const uint32_t* colours() const { return colours_.data(); }
  // Byte 0 (blue), 1 (green) or 2 (red) of each of the 256 colours.
  const uint8_t* bytes(int byte) const { return bytes_[byte].data(); }

 private:
  alignas(64) std::array<std::array<uint8_t, 256>, 3> bytes_{};
  std::array<uint32_t, 256> colours_{};
};

// Writes a row's 320 pixels to `out`. `at` is the row's first address in
// plane 0; plane p lies p * kPlaneSize further on, and the row's last clock
// lies inside its plane.
using RowLoop = void (*)(const uint8_t* at, const Palette& palette, uint32_t* out);

struct Loops {
  const char* name;
  RowLoop byte_row;        // clock c at at + c
  RowLoop doubleword_row;  // clock c at at + 4c
};

// The sets this processor runs, the portable one first and the fastest
// last.
std::span<const Loops> Supported();
const Loops& Fastest();

}  // namespace pc::scan_rows
