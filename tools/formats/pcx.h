// 256-colour ZSoft PCX pictures (version 5, 8 bits per pixel, one plane,
// run-length coded rows, the palette at the end of the file), as the maze
// program's pictures and textures are stored, and the palette the maze
// program builds for itself, in which all but its waiting picture are drawn.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/formats/palette.h"

namespace formats {

constexpr size_t kPcxHeaderSize = 128;
// The byte 0Ch and 256 colours of three 8-bit components.
constexpr size_t kPcxPaletteSize = 1 + 256 * 3;
// Larger pictures are refused as damaged: no picture of the programs comes
// near, and a hostile header must not make the reader allocate gigabytes.
constexpr uint32_t kPcxMaxSide = 4096;

// The header fields, as found in the file.
struct PcxHeader {
  uint8_t manufacturer = 0;
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t bits_per_pixel = 0;
  uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  uint8_t planes = 0;
  uint16_t bytes_per_line = 0;
};

struct PcxImage {
  PcxHeader header;
  sprite_record::PixelGrid pixels;  // width x height colour numbers
  Palette palette;                  // 256 colours, 6-bit components
};

// A damaged or unsupported file; the message says what is wrong.
class PcxError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The file bytes. `palette` has 6-bit components and at most 256 colours;
// missing colours are written black. Rows are padded to an even byte count.
// Throws std::invalid_argument for an empty or oversized picture or a
// component above 63.
std::vector<uint8_t> EncodePcx(const sprite_record::PixelGrid& picture, const Palette& palette);

// Decodes rows of bytes-per-line bytes of which the first width are the
// picture; a run may go on into the next row. Throws PcxError.
PcxImage DecodePcx(std::span<const uint8_t> file);

// The maze program's fixed palette (6-bit): a 4 x 4 x 4 colour cube
// (0..63, colour 16b + 4g + r is (16r, 16g, 16b)), then ramps of red
// (64..95), green (96..127), blue (128..191) and grey (192..255).
const Palette& MazeProgramPalette();

}  // namespace formats
