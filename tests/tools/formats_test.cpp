// The data formats as the tools write and read them: sprite records and
// libraries, font files, palettes and the text pixel art.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/formats/font_file.h"
#include "tools/formats/palette.h"
#include "tools/formats/pixel_art.h"
#include "tools/formats/png_io.h"
#include "tools/formats/sprite_library.h"
#include "tools/formats/tool_support.h"
#include "tools/huc/huc_reader.h"

namespace {

using formats::PixelGrid;

// The low byte comes first, and the cast brings back the sign: bytes 0x80 0xC1 make 0xC180, which
// is -16000.
int16_t WordAt(const std::vector<uint8_t>& bytes, size_t at) { return int16_t(bytes[at] | (bytes[at + 1] << 8)); }

// A 5x3 sprite whose middle row is empty:   1 . . . 2
//                                           . . . . .
//                                           . 3 . . .
PixelGrid SmallSprite() {
  PixelGrid g(5, 3);
  g.At(0, 0) = 1;
  g.At(4, 0) = 2;
  g.At(1, 2) = 3;
  return g;
}

TEST(SpriteRecord, TablesPlanesAndSizeOfTheStandardLayout) {
  const std::vector<uint8_t> r = sprite_record::BuildRecord(SmallSprite());
  // R = 2 bytes per plane row, H = 3: 50 + 4H + 16R + 4RH.
  ASSERT_EQ(r.size(), 50u + 12 + 32 + 24);
  // The word at 16 holds the size of the whole record, here 118 bytes.
  EXPECT_EQ(WordAt(r, 16), int16_t(r.size()));
  EXPECT_EQ(WordAt(r, 8), 2);
  EXPECT_EQ(WordAt(r, 10), 3);
  EXPECT_EQ(std::string(r.begin() + 38, r.begin() + 40), "QZ");
  // The four tables follow the 50 byte header as words: first and last column for each of 3 rows,
  // then first and last row for each of 8 columns. They end at 94, where plane 0 begins.
  const size_t row_first = 50, row_last = 56, column_first = 62, column_last = 78;
  EXPECT_EQ(WordAt(r, 42), int16_t(row_first));
  EXPECT_EQ(WordAt(r, 48), int16_t(column_last));
  EXPECT_EQ(WordAt(r, row_first + 0), 0);
  EXPECT_EQ(WordAt(r, row_last + 0), 4);
  // An empty row has its first column far above its last, so a span from first to last covers
  // nothing.
  EXPECT_EQ(WordAt(r, row_first + 2), 16000);
  EXPECT_EQ(WordAt(r, row_last + 2), -16000);
  EXPECT_EQ(WordAt(r, column_first + 2 * 1), 2);  // column 1: only row 2
  // Five pixels need 2 bytes in each plane row, which makes 8 columns; columns 5 to 7 exist only
  // as padding and count as empty.
  EXPECT_EQ(WordAt(r, column_first + 2 * 7), 16000);  // padding column
  EXPECT_EQ(WordAt(r, column_last + 2 * 7), -16000);
  // Pixel (4, 0) is plane 0, byte 1 of row 0; pixel (1, 2) plane 1, byte 0 of row 2.
  const size_t plane0 = uint16_t(WordAt(r, 0)), plane1 = uint16_t(WordAt(r, 2));
  EXPECT_EQ(plane0, 50u + 12 + 32);
  EXPECT_EQ(r[plane0 + 1], 2);
  EXPECT_EQ(r[plane1 + 2 * 2 + 0], 3);
}

// The parameter tells whether the library is compressed.
class LibraryRoundTrip : public testing::TestWithParam<bool> {};

TEST_P(LibraryRoundTrip, RecordsComeBackThroughTheEnginesReader) {
  // 33 is no multiple of 4 on purpose: a plane row takes 9 bytes, so the record is 36 columns wide
  // and has three columns of padding.
  PixelGrid big(33, 20);
  for (uint32_t y = 0; y < big.height; ++y) {
    // Runs of four pixels with every third run empty, moving along by one run a row: row 0 starts
    // with four zeros and then eight sevens. The holes matter because this record is marked
    // opaque.
    for (uint32_t x = 0; x < big.width; ++x) big.At(x, y) = uint8_t((x / 4 + y) % 3 ? 7 : 0);
  }
  const std::vector<std::vector<uint8_t>> records = {sprite_record::BuildRecord(SmallSprite()),
                                                     sprite_record::BuildRecord(big, sprite_record::kOpaque)};
  const std::vector<uint8_t> file = formats::BuildLibrary(records, GetParam());
  const huc::Unpacked unpacked = huc::Unpack(file, huc::Walk::kSpriteRecords);
  ASSERT_EQ(unpacked.error, "");
  ASSERT_EQ(unpacked.members.size(), 2u);  // a plain library hands over at each record
  EXPECT_EQ(unpacked.members[1].compressed, GetParam());
  const std::vector<formats::SpriteInfo> sprites = formats::ParseLibrary(unpacked.data);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[1].draw_style, sprite_record::kOpaque);
  EXPECT_TRUE(sprites[0].table_mismatches.empty());
  EXPECT_TRUE(sprites[1].table_mismatches.empty());
  for (uint32_t y = 0; y < big.height; ++y) {
    // Goes on to column 35 to see that the padding comes back as 0.
    for (uint32_t x = 0; x < 36; ++x) {
      ASSERT_EQ(sprites[1].pixels.At(x, y), x < 33 ? big.At(x, y) : 0) << x << "," << y;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, LibraryRoundTrip, testing::Bool());

TEST(SpriteLibrary, DamagedRecordsAreNamed) {
  std::vector<uint8_t> record = sprite_record::BuildRecord(SmallSprite());
  std::vector<uint8_t> two = record;
  two.insert(two.end(), record.begin(), record.end());
  two[record.size() + 38] = 'X';  // second record loses its signature
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and its type. Records are counted from 0, which makes the second one "record 1".
  EXPECT_THROW(
      {
        try {
          formats::ParseLibrary(two);
        } catch (const std::invalid_argument& e) {
          EXPECT_NE(std::string(e.what()).find("record 1"), std::string::npos) << e.what();
          throw;
        }
      },
      std::invalid_argument);
  // The offset was 100, the 94 of plane 0 plus 3 rows of 2 bytes. Changing its low byte makes it
  // 240, in a record of 118 bytes.
  record[2] = 0xF0;  // plane 1 offset far past the end
  EXPECT_THROW(formats::ParseLibrary(record), std::invalid_argument);
  // 40 bytes do not even hold the 50 byte header.
  record.resize(40);
  EXPECT_THROW(formats::ParseLibrary(record), std::invalid_argument);
}

TEST(SpriteLibrary, FilesCutShortAreRefused) {
  const std::vector<std::vector<uint8_t>> records = {sprite_record::BuildRecord(SmallSprite()),
                                                     sprite_record::BuildRecord(PixelGrid(32, 32, 5))};
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tools_test_cut.lib";
  for (bool compress : {false, true}) {
    std::vector<uint8_t> file = formats::BuildLibrary(records, compress);
    formats::WriteBinaryFile(path.string(), file);
    // The whole file has to load first, so that the refusal below can only come from the 5 missing
    // bytes.
    EXPECT_EQ(formats::ReadLibraryFile(path.string()).sprites.size(), 2u);
    file.resize(file.size() - 5);
    formats::WriteBinaryFile(path.string(), file);
    EXPECT_THROW(formats::ReadLibraryFile(path.string()), std::invalid_argument) << compress;
  }
  std::filesystem::remove(path);
}

TEST(SpriteLibrary, TileSizesMustBeMultiplesOf16) {
  struct Case {
    uint32_t w, h;
    bool ok;
  };
  // Width 0 is refused although it divides by 16, and one wrong side is enough: 40x16 fails by its
  // width, 16x8 by its height.
  for (const Case& c : {Case{16, 16, true}, Case{64, 64, true}, Case{32, 16, true}, Case{40, 16, false},
                        Case{16, 8, false}, Case{0, 16, false}, Case{50, 8, false}}) {
    const PixelGrid grid(c.w, c.h);
    if (c.ok) {
      EXPECT_NO_THROW(formats::CheckTileSize(grid, "t")) << c.w << "x" << c.h;
    } else {
      EXPECT_THROW(formats::CheckTileSize(grid, "t"), std::invalid_argument) << c.w << "x" << c.h;
    }
  }
}

// A file is 6 bytes of header, 256 glyphs and, with a width table, 256 more bytes. A monochrome
// row takes one byte up to 8 pixels and two above that, so 10x12 gives 6 + 256 * 12 * 2 = 6150; a
// colour glyph takes a byte a pixel. In the flags, bit 7 stands for the width table and bit 0 for
// colour.
TEST(FontFile, SizesOfEachKind) {
  using formats::FontKind;
  struct Case {
    int w, h;
    FontKind kind;
    bool table;
    size_t size;
    uint8_t flags;
  };
  for (const Case& c : {Case{10, 12, FontKind::kMonochrome, false, 6150, 0x00},
                        Case{8, 8, FontKind::kColour, true, 6 + 16384 + 256, 0x81},
                        Case{9, 5, FontKind::kMonochrome, true, 6 + 256 * 5 * 2 + 256, 0x80},
                        Case{6, 6, FontKind::kMonochrome, false, 1542, 0x00}}) {
    const std::vector<uint8_t> bytes = formats::EncodeFont(formats::Font::Blank(c.w, c.h, c.kind, c.table));
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(formats::FontFileSize(c.w, c.h, c.kind, c.table), c.size);
    EXPECT_EQ(bytes[5], c.flags);
    EXPECT_NO_THROW(formats::DecodeFont(bytes));
    // The size must match the header exactly: one byte more is refused just like one byte less.
    std::vector<uint8_t> longer = bytes, shorter = bytes;
    longer.push_back(0);
    shorter.pop_back();
    EXPECT_THROW(formats::DecodeFont(longer), std::invalid_argument);
    EXPECT_THROW(formats::DecodeFont(shorter), std::invalid_argument);
  }
}

TEST(FontFile, BadHeadersAreRefused) {
  std::vector<uint8_t> bytes = formats::EncodeFont(formats::Font::Blank(8, 8, formats::FontKind::kMonochrome, false));
  // Each pair changes one byte of a good header, so that byte alone causes the refusal. At 5, the
  // flags, the value 2 is neither the colour bit nor the width table bit.
  for (auto [at, value] : {std::pair{0, 'X'}, {3, 16}, {4, 0}, {4, 17}, {5, 2}}) {
    std::vector<uint8_t> bad = bytes;
    bad[at] = uint8_t(value);
    EXPECT_THROW(formats::DecodeFont(bad), std::invalid_argument) << at;
  }
  // The same limit on the width holds when a font is made, before there is a file.
  EXPECT_THROW(formats::Font::Blank(16, 8, formats::FontKind::kMonochrome, false), std::invalid_argument);
}

// A row is one number with its rightmost pixel in bit 0, stored low byte first. In a 12 pixel row,
// pixel 0 is bit 11 and so lands in bit 3 of the second byte. Glyph 0 takes bytes 6 and 7 here,
// glyph 1 bytes 8 and 9.
TEST(FontFile, MonochromeBitLayout) {
  formats::Font wide = formats::Font::Blank(12, 1, formats::FontKind::kMonochrome, false);
  wide.glyphs[0].At(4, 0) = 1;
  wide.glyphs[0].At(11, 0) = 1;
  wide.glyphs[1].At(0, 0) = 1;
  wide.glyphs[1].At(3, 0) = 1;
  const std::vector<uint8_t> w = formats::EncodeFont(wide);
  EXPECT_EQ(w[6], 0x81);  // pixels 4..11 in the first byte, pixel 4 in bit 7
  EXPECT_EQ(w[7], 0x00);
  EXPECT_EQ(w[8], 0x00);
  EXPECT_EQ(w[9], 0x09);  // pixels 0..3 in bits 3..0 of the second byte
  const formats::Font back = formats::DecodeFont(w);
  EXPECT_EQ(back.glyphs[1].pixels, wide.glyphs[1].pixels);

  formats::Font narrow = formats::Font::Blank(6, 1, formats::FontKind::kMonochrome, false);
  narrow.glyphs[0].At(0, 0) = 1;
  // With 6 pixels, pixel 0 is bit 5, so a narrow row sits at the low end of its byte.
  EXPECT_EQ(formats::EncodeFont(narrow)[6], 0x20);
}

TEST(FontFile, BuiltinFontAsAFile) {
  const formats::Font font = formats::BuiltinFont();
  const std::vector<uint8_t> bytes = formats::EncodeFont(font);
  ASSERT_EQ(bytes.size(), 1542u);
  // Skips the header and 65 glyphs of 6 bytes. The rows must equal those in the engine's own
  // table.
  const std::vector<uint8_t> a(bytes.begin() + 6 + 'A' * 6, bytes.begin() + 6 + 'A' * 6 + 6);
  EXPECT_EQ(a, (std::vector<uint8_t>{0x00, 0x1C, 0x32, 0x3E, 0x32, 0x32}));
}

TEST(PaletteText, ColoursRampsAndGaps) {
  const formats::Palette p = formats::ParsePaletteText(
      "; comment\n"
      "0 0 0\n"
      "63 32 1   ; a colour with a comment\n"
      "ramp 3 0 0 0 20 40 60\n"
      "at 8\n"
      "1 2 3\n",
      6);
  // The two single colours take 0 and 1 and the ramp 2 to 4, both of its ends included, which puts
  // 10 20 30 in the middle. "at 8" moves on to entry 8, and the entries it skips, 5 to 7, are
  // black.
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[1], (formats::Rgb{63, 32, 1}));
  EXPECT_EQ(p[2], (formats::Rgb{0, 0, 0}));
  EXPECT_EQ(p[3], (formats::Rgb{10, 20, 30}));
  EXPECT_EQ(p[4], (formats::Rgb{20, 40, 60}));
  EXPECT_EQ(p[5], (formats::Rgb{0, 0, 0}));
  EXPECT_EQ(p[8], (formats::Rgb{1, 2, 3}));
  // Components of 8 bits are scaled by 63/255 and rounded: 128 gives 31.6 and so 32.
  EXPECT_EQ(formats::ParsePaletteText("255 128 0\n", 8)[0], (formats::Rgb{63, 32, 0}));
}

TEST(PaletteText, ErrorsNameTheLine) {
  // In turn: a missing component, one above 63, a step back onto an entry already given, a ramp
  // too short for two ends, words for numbers, and no colours at all.
  for (const char* text : {"1 2\n", "0 0 0\n64 0 0\n", "0 0 0\nat 0\n", "ramp 1 0 0 0 1 1 1\n", "x y z\n", ""}) {
    EXPECT_THROW(formats::ParsePaletteText(text, 6), std::invalid_argument) << text;
  }
  try {
    formats::ParsePaletteText("0 0 0\n\n64 0 0\n", 6);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "line 3: component outside 0..63");
  }
  std::string too_many;
  // One colour more than the 256 a palette can hold.
  for (int i = 0; i < 257; ++i) too_many += "1 1 1\n";
  EXPECT_THROW(formats::ParsePaletteText(too_many, 6), std::invalid_argument);
}

TEST(PaletteSources, PngStripAndPcxTail) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tools_test_strip.png";
  formats::RgbCanvas strip(3, 1);
  strip.Set(0, 0, {255, 0, 0});
  strip.Set(1, 0, {0, 128, 0});
  strip.Set(2, 0, {4, 8, 255});
  formats::WritePng(path.string(), strip);
  const formats::Palette from_png = formats::PaletteFromPng(formats::ReadPng(path.string()));
  std::filesystem::remove(path);
  EXPECT_EQ(from_png, (formats::Palette{{63, 0, 0}, {0, 32, 0}, {1, 2, 63}}));

  // A header of 128 bytes, 10 bytes of picture, then the tail: a marker byte and 256 colours of 3
  // bytes. The marker is at 138, which puts the red of colour 7 at 138 + 1 + 21 = 160.
  std::vector<uint8_t> pcx(128 + 10 + 769, 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[128 + 10] = 0x0C;
  pcx[128 + 10 + 1 + 3 * 7] = 252;  // colour 7 red
  const formats::Palette from_pcx = formats::PaletteFromPcx(pcx);
  ASSERT_EQ(from_pcx.size(), 256u);
  // 252 * 63 / 255 is 62.3, so the result is 62; dividing by 4 would give 63.
  EXPECT_EQ(from_pcx[7], (formats::Rgb{62, 0, 0}));
  // Without its marker the tail is not taken for a palette, though the colours are still there.
  pcx[128 + 10] = 0;
  EXPECT_THROW(formats::PaletteFromPcx(pcx), std::invalid_argument);
  EXPECT_THROW(formats::PaletteFromPcx(std::vector<uint8_t>(100, 0x0A)), std::invalid_argument);
}

TEST(PaletteFile, EngineChecksOnDecoding) {
  EXPECT_EQ(formats::DecodePalette(std::vector<uint8_t>(48, 1)).size(), 16u);
  // An empty file, and three sizes that are not whole colours of 3 bytes; the last two are also
  // longer than the 768 bytes of 256 colours.
  for (size_t size : {0, 2, 769, 770}) {
    EXPECT_THROW(formats::DecodePalette(std::vector<uint8_t>(size, 1)), std::invalid_argument) << size;
  }
  // 64 is just above the largest component, 63. Writing refuses it as reading does.
  EXPECT_THROW(formats::DecodePalette(std::vector<uint8_t>{1, 64, 1}), std::invalid_argument);
  EXPECT_THROW(formats::EncodePalette(formats::Palette{{0, 64, 0}}), std::invalid_argument);
}

TEST(PixelArt, KeysPicturesAndDirectives) {
  const formats::ArtFile art = formats::ParseArt(
      "font 8 8 mono   ; a directive\n"
      "key # 5\n"
      "begin glyph A\n"
      "; a comment line inside\n"
      ".#.\n"
      "#.#\n"
      "end\n");
  // The key line is used up by the parser and does not show among the directives.
  ASSERT_EQ(art.directives.size(), 1u);
  EXPECT_EQ(art.directives[0].words, (std::vector<std::string>{"font", "8", "8", "mono"}));
  ASSERT_EQ(art.pictures.size(), 1u);
  EXPECT_EQ(art.pictures[0].labels, (std::vector<std::string>{"glyph", "A"}));
  // The dot is colour 0 without needing a key, and the comment inside the picture adds no row: the
  // grid is 3 wide and 2 high.
  EXPECT_EQ(art.pictures[0].grid.pixels, (std::vector<uint8_t>{0, 5, 0, 5, 0, 5}));
}

TEST(PixelArt, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {Case{"begin\n..\n.x\nend\n", "line 3: no key for 'x'"},
                        Case{"begin\n..\n...\nend\n", "line 3: rows of unequal length"},
                        Case{"key # 5\nbegin\n##\n", "line 2: picture without 'end'"},
                        Case{"key # 256\n", "line 1: colour must be 0..255"},
                        Case{"end\n", "line 1: 'end' without 'begin'"}}) {
    try {
      formats::ParseArt(c.text);
      // ADD_FAILURE does not throw, so a text accepted by mistake is recorded and the remaining
      // cases still run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
