// The PCX pictures of the maze program as the tools write and read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tools/formats/pcx.h"

namespace {

using sprite_record::PixelGrid;

// Checks the PCX encoder and decoder against each other and against files put together byte by
// byte. Pictures painted by a colour function must survive encoding and decoding with pixels and
// palette intact. RawFile wraps hand-written run data in a header and palette, so the decoder also
// meets data that stops early or runs too far. Refusal cases use such files too, or a valid one
// with a byte changed or its end cut off, and look for the reason in the error text. The closing
// tests cover the encoder's own refusals and chosen entries of a built-in palette.
PixelGrid Picture(uint32_t w, uint32_t h, const std::function<uint8_t(uint32_t, uint32_t)>& colour) {
  PixelGrid g(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) g.At(x, y) = colour(x, y);
  }
  return g;
}

formats::Palette Rainbow() {
  formats::Palette p(256);
  // Components stay within 0 to 63, the range the encoder accepts. Entry 10 is {10, 6, 53}, and
  // since all three parts repeat every 64 entries, entry 74 is the same.
  for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i % 64), uint8_t((i * 7) % 64), uint8_t(63 - i % 64)};
  return p;
}

struct RoundTripCase {
  const char* name;
  PixelGrid picture;
};

// Found by GoogleTest through the argument type, so a failure shows the case's name instead of a
// dump of its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class PcxRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PcxRoundTrip, PixelsAndPaletteComeBack) {
  const PixelGrid& picture = GetParam().picture;
  const std::vector<uint8_t> file = formats::EncodePcx(picture, Rainbow());
  const formats::PcxImage back = formats::DecodePcx(file);
  EXPECT_EQ(back.pixels.width, picture.width);
  EXPECT_EQ(back.pixels.height, picture.height);
  EXPECT_EQ(back.pixels.pixels, picture.pixels);
  EXPECT_EQ(back.palette, Rainbow());
  EXPECT_EQ(back.header.version, 5);
  // Rows are stored with an even length, so the 17-pixel picture needs at least 18 bytes per line,
  // and the pixel comparison above shows that the fill byte does not leak into the result.
  EXPECT_EQ(back.header.bytes_per_line % 2, 0);
  EXPECT_GE(back.header.bytes_per_line, picture.width);
}

// A run counts at most 63 pixels, so the 130 equal pixels of the 200-wide rows need at least three
// runs, such as 63 + 63 + 4. Bytes from C0h up look like run counts, so even a single one has to
// be written as a run of one.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PcxRoundTrip,
    testing::Values(
        RoundTripCase{"OneDot", Picture(1, 1, [](auto, auto) { return 7; })},
        RoundTripCase{"OddWidthEveryColour", Picture(17, 15, [](auto x, auto y) { return uint8_t(y * 17 + x); })},
        RoundTripCase{"RowsLongerThanARun", Picture(200, 3, [](auto x, auto y) { return uint8_t(x < 130 ? y : 9); })},
        RoundTripCase{"HighBytesAloneAndInRuns",
                      Picture(9, 4, [](auto x, auto y) { return uint8_t(y % 2 ? 0xC0 + x : (x < 5 ? 0xFF : 0xC1)); })},
        RoundTripCase{"TextureSized", Picture(128, 128, [](auto x, auto y) { return uint8_t((x / 8) ^ (y / 3)); })}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the given window and bytes per line whose pixel data is `data`.
std::vector<uint8_t> RawFile(uint16_t width, uint16_t height, uint16_t bytes_per_line, const std::vector<uint8_t>& data) {
  // Zero filling leaves the window's left and top at 0, which is why the right and bottom edges
  // below are width - 1 and height - 1, low byte first. Width and height must be at least 1: a 0
  // would wrap to an edge of 65535.
  std::vector<uint8_t> file(formats::kPcxHeaderSize + data.size() + formats::kPcxPaletteSize, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = uint8_t(width - 1);
  file[9] = uint8_t((width - 1) >> 8);
  file[10] = uint8_t(height - 1);
  file[11] = uint8_t((height - 1) >> 8);
  file[65] = 1;
  file[66] = uint8_t(bytes_per_line);
  file[67] = uint8_t(bytes_per_line >> 8);
  std::copy(data.begin(), data.end(), file.begin() + formats::kPcxHeaderSize);
  // The palette mark follows the data directly, so data that is too short ends right at the mark.
  // The colours after it stay zero.
  file[formats::kPcxHeaderSize + data.size()] = 0x0C;
  return file;
}

// The data holds encoded bytes, fill included, while the pixels hold width x height values without
// fill.
struct DecodeCase {
  const char* name;
  uint16_t width, height, bytes_per_line;
  std::vector<uint8_t> data;
  std::vector<uint8_t> pixels;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PcxDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PcxDecode, RowsAsOtherWritersLeaveThem) {
  const DecodeCase& c = GetParam();
  const formats::PcxImage image = formats::DecodePcx(RawFile(c.width, c.height, c.bytes_per_line, c.data));
  EXPECT_EQ(image.pixels.pixels, c.pixels);
}

// The low six bits of a byte from C0h up are the count. In RunIntoTheNextRow, C3h 09h gives three
// 9s: two fill row 0, the third starts row 1, and the plain 07h completes it.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxDecode,
    testing::Values(
        // C0h counts no pixels: the byte after it is read afresh.
        DecodeCase{"RunOfNothing", 2, 1, 2, {0xC0, 0x05, 0x05}, {5, 5}},
        DecodeCase{"RunIntoTheNextRow", 2, 2, 2, {0xC3, 0x09, 0x07}, {9, 9, 9, 7}},
        DecodeCase{"FillByteAtTheRowEnd", 3, 2, 4, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6}},
        DecodeCase{"EscapedHighByte", 2, 1, 2, {0xC1, 0xC0, 0xC1, 0xFE}, {0xC0, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<uint8_t> GoodFile() { return formats::EncodePcx(Picture(8, 4, [](auto x, auto) { return x; }), Rainbow()); }

std::vector<uint8_t> WithByte(size_t at, uint8_t value) {
  std::vector<uint8_t> file = GoodFile();
  // The offset is not checked, so it must lie inside the encoded file.
  file[at] = value;
  return file;
}

std::vector<uint8_t> FirstBytes(size_t count) {
  std::vector<uint8_t> file = GoodFile();
  // Meant for counts below the file's size; a larger one would append zeros instead of cutting.
  file.resize(count);
  return file;
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> file;
  // Only a part of the error text, so a case can leave out the numbers that follow.
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PcxRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PcxRefusal, DamagedFilesAreRefusedWithAReason) {
  try {
    formats::DecodePcx(GetParam().file);
    // Reached only if decoding returns normally. FAIL records the failure and leaves the test
    // without throwing, so the handler below sees decoder errors only.
    FAIL() << "accepted";
  } catch (const formats::PcxError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Changed bytes act on an 8 x 4 picture whose right edge is 7: a left edge of 9 lies beyond it,
// and FFh in the edge's high byte makes it FF07h, or 65287. In DataEndsInARow, C8h 01h fills row 0
// and two bytes are left for the eight of row 1, counted from 0. In RunPastTheLastRow, five pixels
// are due where three places remain.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxRefusal,
    testing::Values(
        RefusalCase{"Empty", {}, "too short for a PCX header (0 bytes)"},
        RefusalCase{"HalfAHeader", FirstBytes(64), "too short for a PCX header"},
        RefusalCase{"NoSignature", WithByte(0, 0x89), "no PCX signature (the first byte is 137, not 10)"},
        RefusalCase{"NotRunLength", WithByte(2, 0), "unknown encoding 0"},
        RefusalCase{"FourBitPixels", WithByte(3, 4), "only 8-bit pictures of one plane"},
        RefusalCase{"ThreePlanes", WithByte(65, 3), "only 8-bit pictures of one plane"},
        RefusalCase{"WindowInsideOut", WithByte(4, 9), "the picture window ends before it starts"},
        RefusalCase{"AbsurdlyWide", WithByte(9, 0xFF), "too large"},
        RefusalCase{"RowsTooShort", WithByte(66, 2), "rows of 2 bytes cannot hold 8 pixels"},
        RefusalCase{"NoPaletteMark", WithByte(GoodFile().size() - 769, 0x0B), "no 256-colour palette"},
        RefusalCase{"HeaderAndPaletteOnly", RawFile(4, 4, 4, {}), "the pixel data ends early"},
        RefusalCase{"DataEndsInARow", RawFile(8, 2, 8, {0xC8, 1, 2, 3}), "ends early, in row 1"},
        RefusalCase{"DataEndsInsideARun", RawFile(4, 1, 4, {1, 2, 0xC2}), "ends inside a run"},
        RefusalCase{"RunPastTheLastRow", RawFile(2, 2, 2, {1, 0xC5, 3}), "a run passes the end of the picture"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcxEncode, RefusesWhatNoPcxCanHold) {
  EXPECT_THROW(formats::EncodePcx(PixelGrid(0, 4), Rainbow()), std::invalid_argument);
  EXPECT_THROW(formats::EncodePcx(PixelGrid(4097, 1), Rainbow()), std::invalid_argument);
  // The palette has a single entry whose green is 64, one more than six bits can hold.
  EXPECT_THROW(formats::EncodePcx(PixelGrid(2, 2), formats::Palette{{0, 64, 0}}), std::invalid_argument);
}

TEST(MazeProgramPalette, TheColoursThePictureIsDrawnAround) {
  const formats::Palette& p = formats::MazeProgramPalette();
  // Stops the test on a wrong size, since the loop below indexes up to 255 unchecked.
  ASSERT_EQ(p.size(), 256u);
  const struct {
    int index;
    formats::Rgb colour;
  } kColours[] = {{0, {0, 0, 0}},       {15, {48, 48, 0}},    {20, {0, 16, 16}},  {33, {16, 0, 32}},
                  {63, {48, 48, 48}},   {65, {2, 0, 0}},      {95, {62, 0, 0}},   {107, {0, 22, 0}},
                  {112, {0, 32, 0}},    {127, {0, 62, 0}},    {160, {0, 0, 32}},  {191, {0, 0, 63}},
                  {208, {16, 16, 16}},  {255, {63, 63, 63}}};
  for (const auto& c : kColours) EXPECT_EQ(p[c.index], c.colour) << "colour " << c.index;
}

}  // namespace
