/*
 * Codes 256-colour pictures as run-length PCX bytes and reads them back, and builds one fixed
 * palette. Encoding checks the picture, fills a zeroed header by offset, codes each padded row by
 * itself and appends the marked palette. Decoding runs the other way: the header is parsed and
 * checked before anything is sized from it, the palette is found by counting back from the end of
 * the file, and the bytes between the two are expanded into full rows whose padding is then
 * dropped. Damage in a file is thrown as PcxError, a bad argument to the encoder as plain
 * std::invalid_argument.
 */
#include "tools/formats/pcx.h"

#include <algorithm>
#include <string>

namespace formats {
namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kVersion = 5;
constexpr uint8_t kRunLength = 1;
constexpr uint8_t kPaletteMark = 0x0C;
constexpr uint8_t kRunFlags = 0xC0;
constexpr int kLongestRun = 63;

// Low byte first: 3F 01 gives 0x013F = 319. Nothing is range-checked, so the caller must know that
// `at + 1` lies inside.
uint16_t WordAt(std::span<const uint8_t> bytes, size_t at) { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); }

// Keeps only the low 16 bits of the value and writes over bytes that must already exist.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

[[noreturn]] void Damaged(const std::string& what) { throw PcxError(what); }

// Reads as far as byte 67 unchecked; DecodePcx has made sure of 128 bytes first.
PcxHeader ParseHeader(std::span<const uint8_t> file) {
  PcxHeader h;
  h.manufacturer = file[0];
  h.version = file[1];
  h.encoding = file[2];
  h.bits_per_pixel = file[3];
  h.x_min = WordAt(file, 4);
  h.y_min = WordAt(file, 6);
  h.x_max = WordAt(file, 8);
  h.y_max = WordAt(file, 10);
  h.planes = file[65];
  h.bytes_per_line = WordAt(file, 66);
  return h;
}

void CheckHeader(const PcxHeader& h) {
  if (h.manufacturer != kManufacturer) {
    Damaged("no PCX signature (the first byte is " + std::to_string(h.manufacturer) + ", not 10)");
  }
  if (h.encoding != kRunLength) Damaged("unknown encoding " + std::to_string(h.encoding) + " (run-length is 1)");
  if (h.bits_per_pixel != 8 || h.planes != 1) {
    Damaged("only 8-bit pictures of one plane are read, not " + std::to_string(h.bits_per_pixel) + " bits in " +
            std::to_string(h.planes) + " planes");
  }
  // Must come before the subtractions below, which would otherwise turn negative and then wrap to
  // huge sizes.
  if (h.x_max < h.x_min || h.y_max < h.y_min) Damaged("the picture window ends before it starts");
  // Both window corners are inclusive: columns 0 to 319 make a width of 320.
  const uint32_t width = uint32_t(h.x_max - h.x_min) + 1, height = uint32_t(h.y_max - h.y_min) + 1;
  if (width > kPcxMaxSide || height > kPcxMaxSide) {
    Damaged("a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
  }
  // DecodePcx copies `width` bytes out of every row and relies on this. As width is at least 1, it
  // also keeps the row length from being zero where DecodeRuns divides by it.
  if (h.bytes_per_line < width) {
    Damaged("rows of " + std::to_string(h.bytes_per_line) + " bytes cannot hold " + std::to_string(width) + " pixels");
  }
}

// All rows of the picture, bytes-per-line bytes each.
std::vector<uint8_t> DecodeRuns(std::span<const uint8_t> data, size_t total, size_t bytes_per_line) {
  // No byte of run-length data stands for more than 63 pixels.
  if (total > data.size() * kLongestRun) Damaged("the pixel data ends early");
  // The test above holds this allocation to 63 times the input size. Data left over once `total`
  // bytes are out is ignored.
  std::vector<uint8_t> rows(total);
  size_t out = 0, in = 0;
  while (out < total) {
    if (in >= data.size()) Damaged("the pixel data ends early, in row " + std::to_string(out / bytes_per_line));
    const uint8_t b = data[in++];
    // A byte below C0h is one pixel. From C0h up, its low six bits are a count and the next byte
    // is the value: C5 07 gives five pixels of colour 7.
    if ((b & kRunFlags) != kRunFlags) {
      rows[out++] = b;
      continue;
    }
    // 63 is 3Fh, so the longest run doubles as the mask for the count.
    const size_t count = b & kLongestRun;
    if (count == 0) continue;  // a run of nothing: the next byte is read afresh
    if (in >= data.size()) Damaged("the pixel data ends inside a run");
    if (out + count > total) Damaged("a run passes the end of the picture");
    const uint8_t value = data[in++];
    for (size_t k = 0; k < count; ++k) rows[out++] = value;
  }
  return rows;
}

// Codes one row with no run going on into the next. 5 5 5 200 becomes C3 05 C1 C8: three fives,
// then 200 (C8h) as a run of one. A hundred equal bytes split into runs of 63 and 37.
void EncodeRow(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < row.size();) {
    size_t run = 1;
    while (i + run < row.size() && run < kLongestRun && row[i + run] == row[i]) ++run;
    // A single byte with both top bits set would read as a run count.
    if (run > 1 || (row[i] & kRunFlags) == kRunFlags) out.push_back(uint8_t(kRunFlags | run));
    out.push_back(row[i]);
    i += run;
  }
}

Palette BuildMazeProgramPalette() {
  Palette p(256);
  // Two bits per component: n = 27 has r = 3, g = 2, b = 1 and gives (48, 32, 16).
  for (int n = 0; n < 64; ++n) p[n] = {uint8_t(16 * (n & 3)), uint8_t(16 * ((n >> 2) & 3)), uint8_t(16 * (n >> 4))};
  // Red and green have 32 steps of 2 and end at 62; blue and grey have 64 steps of 1 and reach 63.
  for (int n = 64; n < 96; ++n) p[n] = {uint8_t(2 * (n - 64)), 0, 0};
  for (int n = 96; n < 128; ++n) p[n] = {0, uint8_t(2 * (n - 96)), 0};
  for (int n = 128; n < 192; ++n) p[n] = {0, 0, uint8_t(n - 128)};
  for (int n = 192; n < 256; ++n) p[n] = {uint8_t(n - 192), uint8_t(n - 192), uint8_t(n - 192)};
  return p;
}

}  // namespace

std::vector<uint8_t> EncodePcx(const sprite_record::PixelGrid& picture, const Palette& palette) {
  // The zero test also protects the `- 1` in the header fields below. The grid must really hold
  // width x height pixels, since the row copies do not check it.
  if (picture.width == 0 || picture.height == 0 || picture.width > kPcxMaxSide || picture.height > kPcxMaxSide) {
    throw std::invalid_argument("a PCX picture is 1 to 4096 pixels wide and high");
  }
  if (palette.size() > 256) throw std::invalid_argument("a PCX palette has at most 256 colours");
  // Rounds up to even: 5 becomes 6, and 6 stays 6.
  const uint32_t bytes_per_line = (picture.width + 1) & ~1u;
  std::vector<uint8_t> file(kPcxHeaderSize, 0);
  file[0] = kManufacturer;
  file[1] = kVersion;
  file[2] = kRunLength;
  file[3] = 8;
  // The window starts at (0, 0), left from the zeroed header, and its end is inclusive.
  PutWord(file, 8, picture.width - 1);
  PutWord(file, 10, picture.height - 1);
  PutWord(file, 12, 72);  // dots per inch, for programs that print
  PutWord(file, 14, 72);
  file[65] = 1;
  PutWord(file, 66, bytes_per_line);
  PutWord(file, 68, 1);  // a colour picture

  // One buffer serves all rows. Only the first `width` bytes are overwritten, so the padding byte
  // of an odd width stays 0.
  std::vector<uint8_t> row(bytes_per_line, 0);
  for (uint32_t y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels.begin() + size_t{y} * picture.width, picture.width, row.begin());
    EncodeRow(row, file);
  }
  file.push_back(kPaletteMark);
  // All 256 entries are written even for a short palette, because the reader looks for the mark
  // exactly 769 bytes before the end.
  for (size_t i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t c = i < palette.size() ? palette[i][k] : 0;
      if (c > kMaxComponent) throw std::invalid_argument("palette colour " + std::to_string(i) + " is not 6-bit");
      // The check above keeps this within a byte: 63 becomes 252, and the decoder's shift by two
      // brings 63 back.
      file.push_back(uint8_t(c * 4));
    }
  }
  return file;
}

PcxImage DecodePcx(std::span<const uint8_t> file) {
  if (file.size() < kPcxHeaderSize) {
    Damaged("too short for a PCX header (" + std::to_string(file.size()) + " bytes)");
  }
  PcxImage image;
  image.header = ParseHeader(file);
  CheckHeader(image.header);
  // Without this the subtraction below could wrap, or the palette could overlap the header.
  if (file.size() < kPcxHeaderSize + kPcxPaletteSize) Damaged("too short for pixels and a 256-colour palette");
  const size_t palette_at = file.size() - kPcxPaletteSize;
  if (file[palette_at] != kPaletteMark) Damaged("no 256-colour palette at the end of the file");

  const PcxHeader& h = image.header;
  const uint32_t width = uint32_t(h.x_max - h.x_min) + 1, height = uint32_t(h.y_max - h.y_min) + 1;
  const std::vector<uint8_t> rows = DecodeRuns(file.subspan(kPcxHeaderSize, palette_at - kPcxHeaderSize),
                                               size_t{h.bytes_per_line} * height, h.bytes_per_line);
  image.pixels = sprite_record::PixelGrid(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    // Source rows are bytes_per_line apart and target rows `width` apart, which drops the padding.
    std::copy_n(rows.begin() + size_t{y} * h.bytes_per_line, width, image.pixels.pixels.begin() + size_t{y} * width);
  }
  image.palette.resize(256);
  for (size_t i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) image.palette[i][k] = uint8_t(file[palette_at + 1 + i * 3 + k] >> 2);
  }
  return image;
}

const Palette& MazeProgramPalette() {
  // Built on the first call; the reference stays valid for the rest of the program.
  static const Palette palette = BuildMazeProgramPalette();
  return palette;
}

}  // namespace formats
