// Font files, text in the background and in pages, and text sprites.
#include <string>

#include "engine/datafile.h"
#include "engine/text.h"
#include "tests/resources/resource_fixture.h"

namespace resources_test {
namespace {

// The low seven flag bits give the font's kind; bit 7 adds a table of 256 one-byte advances at the
// end of the file.
constexpr uint8_t kColourKind = 1, kWidthTable = 0x80;

// A font file with every glyph clear: the header, H rows per character and
// the width table when the flags ask for one (all entries `advance`).
struct FontFile {
  int width, height;
  uint8_t flags;
  std::string bytes;

  // The file length is 6 + 256 * h * RowBytes(), plus 256 with a width table. RowBytes() reads the
  // members, so they are set before the body runs. A negative advance stands for the cell width.
  FontFile(int w, int h, uint8_t f, int advance = -1) : width(w), height(h), flags(f) {
    bytes = "FNT";
    bytes += char(w);
    bytes += char(h);
    bytes += char(f);
    bytes.append(size_t(256) * h * RowBytes(), '\0');
    if (f & kWidthTable) bytes.append(256, char(advance < 0 ? w : advance));
  }
  // A colour row takes one byte per pixel, any other kind one bit per pixel rounded up to whole
  // bytes: width 10 gives (10 + 7) / 8 = 2.
  int RowBytes() const { return (flags & 0x7F) == kColourKind ? width : (width + 7) / 8; }
  // Byte i of row r of character c.
  char& Row(int c, int r, int i = 0) { return bytes[6 + (c * height + r) * RowBytes() + i]; }
  // Counts back from the end of the file, so it is valid only for a font made with kWidthTable;
  // otherwise it would land in the last characters' rows.
  char& Advance(int c) { return bytes[bytes.size() - 256 + c]; }
};

class TextTest : public EngineTest {
 protected:
  void Install(const FontFile& font) {
    pc.WriteFile("TEST.FNT", font.bytes);
    engine::LoadFont("TEST.FNT");
    ASSERT_EQ(engine::EngineError, 0);
  }
  // Background pixels (x0..x0 + w - 1, y0..y0 + h - 1) as text, '.' for 0.
  static std::string Area(int x0, int y0, int w, int h, int page = 2) {
    std::string rows;
    engine::MapBackground();
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        uint8_t c = Pixel(page, x, y);
        rows += c == 0 ? '.' : char(c < 10 ? '0' + c : 'a' + c - 10);
      }
      rows += '\n';
    }
    return rows;
  }
};

struct FontFileCase {
  const char* name;
  std::string bytes;
  uint8_t error;
};

TEST_F(TextTest, FontFilesMustBeExactlyTheirSize) {
  std::string mono = FontFile(10, 12, 0).bytes;
  ASSERT_EQ(mono.size(), 6150u);
  std::string colour = FontFile(8, 8, kColourKind | kWidthTable).bytes;
  ASSERT_EQ(colour.size(), 6u + 16384 + 256);
  auto with = [](std::string s, size_t at, char value) {
    s[at] = value;
    return s;
  };
  const FontFileCase cases[] = {
      {"10 x 12 monochrome", mono, 0},
      {"8 x 8 colour, width table", colour, 0},
      {"one byte more", mono + '\0', 18},
      {"one byte less", mono.substr(0, mono.size() - 1), 18},
      {"signature", with(mono, 2, 'X'), 18},
      {"kind 2", with(mono, 5, 2), 18},
      {"width 16", FontFile(16, 12, 0).bytes, 18},
      {"height 0", FontFile(8, 0, 0).bytes, 18},
      {"height 17", FontFile(8, 17, 0).bytes, 18},
      {"cut short in the header", "FNT\x08", 18},
  };
  for (const FontFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the built-in font and no error, so that neither the font nor the error 18 of an
    // earlier case can pass for the result of this one.
    engine::LoadFont("");
    engine::EngineError = 0;
    pc.WriteFile("CASE.FNT", c.bytes);
    engine::LoadFont("CASE.FNT");
    EXPECT_EQ(engine::EngineError, c.error);
    EXPECT_EQ(engine::DataFileStatus, 0);
    EXPECT_EQ(rt::IOResult(), 0);
    if (c.error != 0) {  // the built-in font stays
      EXPECT_EQ(engine::FontWidth, 6);
      EXPECT_EQ(engine::FontHeight, 6);
      continue;
    }
    EXPECT_EQ(engine::FontWidth, uint8_t(c.bytes[3]));
    EXPECT_EQ(engine::FontHeight, uint8_t(c.bytes[4]));
    EXPECT_EQ(engine::FontKind, c.bytes[5] & 0x7F);
    EXPECT_EQ(engine::FontProportional, c.bytes[5] & 0x80);
  }
  // EngineError still holds 18 from the last case, so the 2 also shows that a new failure
  // overwrites it.
  engine::LoadFont("NONE.FNT");
  EXPECT_EQ(engine::EngineError, 2);
  EXPECT_EQ(engine::DataFileStatus, 0);
}

struct BitCase {
  int width;
  uint8_t first, second;  // the row's bytes
  int pixel;              // the one pixel they light
};

TEST_F(TextTest, MonochromeRowsHoldPixelsRightAligned) {
  // A row is a little-endian number whose bit width - 1 - p lights pixel p. At width 12 the first
  // byte 0x80 is bit 7, hence pixel 4, and the second byte 0x08 is bit 11, hence pixel 0.
  const BitCase cases[] = {
      {6, 0x20, 0, 0},  {6, 0x01, 0, 5},  {8, 0x80, 0, 0},  {9, 0x01, 0, 8},
      {9, 0, 0x01, 0},  {12, 0x80, 0, 4}, {12, 0x01, 0, 11}, {12, 0, 0x08, 0},
      {12, 0, 0x01, 3}, {15, 0, 0x40, 0},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " bytes "
                                      << int(c.first) << "," << int(c.second));
    FontFile font(c.width, 4, 0);
    font.Row('A', 2, 0) = char(c.first);
    // With one-byte rows, index 1 would be the first byte of the next row.
    if (font.RowBytes() == 2) font.Row('A', 2, 1) = char(c.second);
    Install(font);
    engine::FillBackground(0);
    engine::TextInk = engine::TextPaper = 3;
    engine::WriteText(10, 20, "A");
    EXPECT_EQ(CountSet(2), 1);
    EXPECT_EQ(BackgroundPixel(10 + c.pixel, 22), 3);
  }
}

TEST_F(TextTest, InkAloneOrTheWholeCellWithPaper) {
  engine::TextInk = engine::TextPaper = 9;
  engine::WriteText(0, 0, "A");
  engine::TextPaper = 4;
  engine::WriteText(6, 0, "A");
  engine::TextVertical = 1;
  engine::WriteText(20, 0, "A0");
  // "A" = 00h, 1Ch, 32h, 3Eh, 32h, 32h; "0" = 00h, 1Ch, 26h, 2Ah, 32h, 1Ch.
  EXPECT_EQ(Area(0, 0, 12, 6),
            "......444444\n"
            ".999..499944\n"
            "99..9.994494\n"
            "99999.999994\n"
            "99..9.994494\n"
            "99..9.994494\n");
  EXPECT_EQ(Area(20, 6, 6, 6),  // vertical text: "0" below the "A"
            "444444\n"
            "499944\n"
            "944994\n"
            "949494\n"
            "994494\n"
            "499944\n");
}

TEST_F(TextTest, TextGoesThroughTheClippedPixelsOfAPage) {
  engine::TextInk = 9;
  engine::TextPaper = 4;
  engine::ScrollX = 100;
  // Text on a page is placed in scrolled coordinates: 417 - 100 = 317. Only columns 317..319 and
  // rows 197..199 lie on the screen, so 3 * 3 = 9 pixels of the cell remain.
  engine::WriteTextToPage(417, 197, 1, "A");  // screen (317, 197)
  engine::ScrollX = 0;
  EXPECT_EQ(Area(314, 196, 6, 4, 1),
            "......\n"
            "...444\n"
            "...499\n"
            "...994\n");
  EXPECT_EQ(CountSet(1), 9);
  engine::WriteTextToPage(0, 0, 4, "A");
  EXPECT_EQ(engine::EngineError, 5);
  EXPECT_EQ(CountSet(1), 9);
}

TEST_F(TextTest, WidthsAddUp) {
  EXPECT_EQ(engine::TextWidth("Now try it out yourself!"), 144);
  EXPECT_EQ(engine::TextWidth(std::string(300, 'x')), 255 * 6);  // a Str255
  FontFile font(8, 4, kWidthTable, 5);
  font.Advance('i') = 2;
  Install(font);
  EXPECT_EQ(engine::TextWidth("hi i"), 5 + 2 + 5 + 2);
}

// A width-table entry wider than the cell draws clear columns beyond it,
// whatever the glyph block held before.
TEST_F(TextTest, AdvanceWiderThanTheCellDrawsClearColumns) {
  // Fills the colour glyph block with 50s. The next font is of the same kind and reuses that
  // block, so columns beyond its narrower cell would show 50 if they were not cleared.
  FontFile stale(15, 2, kColourKind);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 15; ++x) stale.Row('B', r, x) = 50;
  Install(stale);
  FontFile colour(3, 2, kColourKind | kWidthTable);
  colour.Advance('B') = 5;
  colour.Row('B', 0, 0) = 7;
  colour.Row('B', 1, 2) = 8;
  Install(colour);
  FontFile mono(4, 2, kWidthTable);
  mono.Advance('B') = 6;
  // Only the low four bits belong to a cell 4 wide; the upper four must not spill into columns 4
  // and 5, which become paper.
  mono.Row('B', 0) = char(0xFF);
  mono.Row('B', 1) = 0x09;
  engine::TextInk = 9;
  engine::TextPaper = 4;
  engine::WriteText(0, 0, "B");
  Install(mono);
  engine::WriteText(0, 2, "B");
  EXPECT_EQ(Area(0, 0, 7, 4),
            "74444..\n"
            "44844..\n"
            "999944.\n"
            "944944.\n");
}

TEST_F(TextTest, GlyphBlockIsKeptForTheSameKind) {
  const uint32_t with_builtin = rt::MemAvail();
  Install(FontFile(8, 8, kColourKind));
  const pc::FarPtr colour_block = engine::FontGlyphs;
  // The block is sized for the largest cell of its kind, 15 x 16, whatever the font's own size:
  // 256 * 15 * 16 = 61440 bytes in colour against 256 * 16 * 2 = 8192 in monochrome.
  EXPECT_EQ(with_builtin - rt::MemAvail(), 61440u - 8192u);
  Install(FontFile(5, 16, kColourKind | kWidthTable));
  EXPECT_EQ(engine::FontGlyphs, colour_block);
  Install(FontFile(5, 16, 0));
  EXPECT_EQ(rt::MemAvail(), with_builtin);
  engine::LoadFont("");
  EXPECT_EQ(rt::MemAvail(), with_builtin);
  EXPECT_EQ(engine::FontWidth, 6);
}

// ---- Text sprites -----------------------------------------------------------------

struct Record {
  const uint8_t* bytes;
  // Sign-extends the little-endian word, since empty spans store -16000.
  int Word(int at) const { return int16_t(bytes[at] | (bytes[at + 1] << 8)); }
  int RowBytes() const { return Word(8); }
  int Height() const { return Word(10); }
  // Pixel x is in plane x & 3, at byte x / 4 of the row: x = 9 is plane 1, byte 2. The words at 0,
  // 2, 4 and 6 hold the offsets of the four planes.
  int Pixel(int x, int y) const { return bytes[Word(2 * (x & 3)) + y * RowBytes() + x / 4]; }
  // Two steps: the word at 42 is the offset of a table inside the record, and that table has one
  // word per row. The other three span tables work alike, by row or by column.
  int RowFirst(int r) const { return Word(Word(42) + 2 * r); }
  int RowLast(int r) const { return Word(Word(44) + 2 * r); }
  int ColumnFirst(int c) const { return Word(Word(46) + 2 * c); }
  int ColumnLast(int c) const { return Word(Word(48) + 2 * c); }
};

Record RecordOf(int n) { return {rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]})}; }

TEST_F(TextTest, TextSpriteRecordHasTheStandardLayout) {
  engine::TextInk = engine::TextPaper = 9;
  engine::TextToSprite("AA", 5);
  ASSERT_NE(engine::SpriteSeg[5], 0);
  Record r = RecordOf(5);
  const int h = 6, w = 3;  // 12 pixels: 3 bytes per plane row
  EXPECT_EQ(r.RowBytes(), w);
  EXPECT_EQ(r.Height(), h);
  // 50 bytes of header, two words per row, two per pixel column, then the planes: 50 + 24 + 48 +
  // 72 = 194. The block is 15 bytes larger, which leaves room to start the record on a segment
  // boundary.
  EXPECT_EQ(r.Word(16), 50 + 4 * h + 16 * w + 4 * w * h);
  EXPECT_EQ(engine::SpriteMemSize[5], r.Word(16) + 15);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes) + 38, 2), "QZ");
  EXPECT_EQ(r.bytes[40], 1);
  EXPECT_EQ(r.bytes[41], 0);  // Transparent
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(r.bytes[12 + p], 1 << p);
    EXPECT_EQ(r.Word(2 * p), 50 + 4 * h + 16 * w + p * w * h);
  }
  EXPECT_EQ(r.Word(42), 50);
  EXPECT_EQ(r.Word(44), 50 + 2 * h);
  EXPECT_EQ(r.Word(46), 50 + 4 * h);
  EXPECT_EQ(r.Word(48), 50 + 4 * h + 8 * w);
  // Row 1 of "A" is 1Ch: pixels 1..3 of each letter.
  EXPECT_EQ(r.Pixel(1, 1), 9);
  EXPECT_EQ(r.Pixel(0, 1), 0);
  EXPECT_EQ(r.Pixel(9, 1), 9);
  EXPECT_EQ(r.RowFirst(1), 1);
  EXPECT_EQ(r.RowLast(1), 9);
  // An empty span has first 16000 and last -16000, so any real pixel coordinate would lower the
  // one and raise the other.
  EXPECT_EQ(r.RowFirst(0), 16000);  // no ink in row 0
  EXPECT_EQ(r.RowLast(0), -16000);
  EXPECT_EQ(r.ColumnFirst(0), 2);
  EXPECT_EQ(r.ColumnLast(0), 5);
  EXPECT_EQ(r.ColumnFirst(5), 16000);
  EXPECT_EQ(r.ColumnFirst(11), 16000);
}

TEST_F(TextTest, PaperFillsTheTextSprite) {
  engine::TextInk = 9;
  engine::TextPaper = 4;
  engine::TextToSprite("AA", 5);
  Record r = RecordOf(5);
  EXPECT_EQ(r.Pixel(0, 0), 4);
  EXPECT_EQ(r.RowFirst(0), 0);
  EXPECT_EQ(r.RowLast(0), 11);
}

TEST_F(TextTest, VerticalTextSpriteIsOneCellWide) {
  engine::TextInk = engine::TextPaper = 9;
  engine::TextVertical = 1;
  engine::TextToSprite("A0A", 8);
  Record r = RecordOf(8);
  EXPECT_EQ(r.RowBytes(), 2);  // 6 pixels
  EXPECT_EQ(r.Height(), 18);
  EXPECT_EQ(r.Pixel(0, 8), 9);  // "0" row 2 is 26h: pixel 0 set
  EXPECT_EQ(r.Pixel(1, 8), 0);
  // Column 0 starts at row 2 of the first "A" and ends at row 5 of the last one, 12 + 5 = 17.
  EXPECT_EQ(r.ColumnFirst(0), 2);
  EXPECT_EQ(r.ColumnLast(0), 17);
  EXPECT_EQ(r.RowFirst(6), 16000);
}

TEST_F(TextTest, TextSpriteErrors) {
  engine::TextToSprite("x", 0);
  EXPECT_EQ(engine::EngineError, 3);
  engine::EngineError = 0;
  engine::TextToSprite("x", 1001);
  EXPECT_EQ(engine::EngineError, 3);
  engine::EngineError = 0;
  engine::TextToSprite("kept", 9);
  const uint16_t kept = engine::SpriteSeg[9];
  // A refused text must leave the sprite already held under the number in place.
  engine::TextToSprite("", 9);
  EXPECT_EQ(engine::EngineError, 4);
  EXPECT_EQ(engine::SpriteSeg[9], kept);
  engine::EngineError = 0;
  Install(FontFile(15, 16, 0));  // 255 x 15 pixels x 16 rows: too big
  // 3825 pixels need 957 bytes per plane row, so the record would take 50 + 64 + 15312 + 61248 =
  // 76674 bytes, more than a 16-bit size can hold.
  engine::TextToSprite(std::string(255, 'W'), 9);
  EXPECT_EQ(engine::EngineError, 4);
  EXPECT_EQ(engine::SpriteSeg[9], kept);
}

TEST_F(TextTest, TextSpriteReplacesTheRecordItHeld) {
  engine::TextToSprite("first", 3);
  const uint32_t after_first = rt::MemAvail();
  engine::TextToSprite("first", 3);
  EXPECT_EQ(rt::MemAvail(), after_first);
  EXPECT_EQ(engine::EngineError, 0);
}

}  // namespace
}  // namespace resources_test
