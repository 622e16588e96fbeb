/*
 * Calls the video BIOS through interrupt 10h on an emulated machine and checks the returned
 * registers, the bytes left in memory and the frame that is scanned out. Int10 takes AX, BX, CX
 * and DX in that order. Apart from the mode 13h one, the teletype tests set no mode themselves, so
 * they rely on the fixture starting in 80-column text with the cursor at the top left and
 * attribute 07h.
 */
#include "platform/vga/video_bios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vga/default_palette.h"
#include "platform/vga/fonts.h"
#include "tests/vga/vga_fixture.h"

namespace pc::testing {
namespace {

using VideoBiosTest = VgaFixture;

// A cell is a character byte followed by its attribute, so column 5 of row 5 lies (5 * 80 + 5) * 2
// = 810 bytes in, and adding 1 reaches the attribute.
uint32_t TextCell(int column, int row) { return Vga::kTextMemory + uint32_t(row * 80 + column) * 2; }

TEST_F(VideoBiosTest, ModeSetClearsVideoMemoryUnlessBitSevenKeepsIt) {
  struct Case {
    uint8_t mode;
    bool kept;
  };
  for (Case c : {Case{0x13, false}, Case{0x93, true}}) {
    for (int p = 0; p < 4; ++p) Plane(p)[0x4000] = 0xAB;
    Int10(c.mode);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Plane(p)[0x4000], c.kept ? 0xAB : 0x00) << int(c.mode);
  }
  for (Case c : {Case{0x03, false}, Case{0x83, true}}) {
    memory().Write16(TextCell(5, 5), 0x1E41);
    Int10(c.mode);
    EXPECT_EQ(memory().Read16(TextCell(5, 5)), c.kept ? 0x1E41 : 0x0720) << int(c.mode);
  }
}

TEST_F(VideoBiosTest, ReportsModeGeometryAndAdapter) {
  struct Case {
    uint8_t mode;
    uint8_t columns;
  };
  for (Case c : {Case{0x13, 40}, Case{0x03, 80}}) {
    Int10(c.mode);
    Registers r = Int10(0x0F00);
    EXPECT_EQ(r.al(), c.mode);
    EXPECT_EQ(r.ah(), c.columns);
    EXPECT_EQ(r.bh(), 0);
    EXPECT_EQ(memory().Read8(0x449), c.mode);
    // The data area holds the number of the last row, so 25 rows read as 24 in both modes: 200 / 8
    // in mode 13h and 400 / 16 in mode 03h.
    EXPECT_EQ(memory().Read8(0x484), 24);
    EXPECT_EQ(memory().Read16(0x463), 0x3D4);
  }
  Registers r = Int10(0x1A00);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 0x08);
}

TEST_F(VideoBiosTest, Mode13hLoadsTheDefaultPalette) {
  Int10(0x0013);
  const auto& palette = DefaultPalette();
  for (int c = 0; c < 256; ++c) {
    Vga::Colour dac = vga.DacColour(uint8_t(c));
    ASSERT_EQ(dac.red, palette[3 * c]) << c;
    ASSERT_EQ(dac.green, palette[3 * c + 1]) << c;
    ASSERT_EQ(dac.blue, palette[3 * c + 2]) << c;
  }
  // The loop above shows that the DAC matches the table; these fixed triples pin the table itself.
  // Components are six bits wide, so 63 is full strength.
  struct Colour {
    int index, red, green, blue;
  };
  const Colour samples[] = {{6, 42, 21, 0},   {9, 21, 21, 63},   {16, 0, 0, 0},
                            {23, 24, 24, 24}, {31, 63, 63, 63},  {32, 0, 0, 63},
                            {33, 16, 0, 63},  {36, 63, 0, 63},   {40, 63, 0, 0},
                            {44, 63, 63, 0},  {48, 0, 63, 0},    {55, 0, 16, 63},
                            {56, 31, 31, 63}, {104, 0, 0, 28},   {247, 11, 12, 16},
                            {248, 0, 0, 0},   {255, 0, 0, 0}};
  for (const Colour& s : samples) {
    EXPECT_EQ(palette[3 * s.index], s.red) << s.index;
    EXPECT_EQ(palette[3 * s.index + 1], s.green) << s.index;
    EXPECT_EQ(palette[3 * s.index + 2], s.blue) << s.index;
  }
}

TEST_F(VideoBiosTest, FontInformationPointsAtTheRomFont) {
  Int10(0x0013);
  Registers r = Int10(0x1130, 0x0300);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dl(), 24);
  const auto& font = fonts::Font8x8();
  uint32_t table = FarPtr{r.bp, r.es}.Linear();
  ASSERT_LE(table + font.size(), Memory::kSize);
  for (uint32_t i = 0; i < font.size(); ++i) ASSERT_EQ(memory().Read8(table + i), font[i]) << i;
  // The upper half, and the first 128 characters where the PC keeps them.
  Registers upper = Int10(0x1130, 0x0400);
  EXPECT_EQ((FarPtr{upper.bp, upper.es}).Linear(), table + 1024);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(memory().Read8(0xFFA6E + i), font[i]) << i;
}

TEST_F(VideoBiosTest, BorderAndRefreshReachTheScanOut) {
  Int10(0x0013);
  memory().Write8(Memory::kVideoBase, 15);
  Int10(0x1001, 0x0400);
  EXPECT_EQ(Shot().border, DacRgb(4));
  Registers r = Int10(0x1201, 0x0036);
  EXPECT_EQ(r.al(), 0x12);
  EXPECT_EQ(Shot().pixels[0], 0xFF000000u);
  Int10(0x1200, 0x0036);
  EXPECT_EQ(Shot().pixels[0], DacRgb(15));
}

class TeletypeTest : public VideoBiosTest {
 protected:
  void Print(const std::string& text, uint8_t colour = 0) {
    // The cast keeps a character above 7Fh from sign-extending into AH and spoiling function
    // number 0Eh.
    for (char c : text) Int10(uint16_t(0x0E00 | uint8_t(c)), colour);
  }
  std::string RowText(int row, int length) {
    std::string text;
    for (int column = 0; column < length; ++column) text += char(memory().Read8(TextCell(column, row)));
    return text;
  }
  std::pair<int, int> Cursor() {
    Registers r = Int10(0x0300);
    return {r.dl(), r.dh()};
  }
};

TEST_F(TeletypeTest, ControlCharactersMoveTheCursor) {
  // Backspace moves left without erasing, so X lands on the c. After the carriage return Y
  // replaces the a, and the line feed goes down but keeps column 1.
  Print("abc\bX");
  EXPECT_EQ(RowText(0, 3), "abX");
  Print("\rY\n");
  EXPECT_EQ(RowText(0, 3), "YbX");
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  // From column 1, 79 dashes fill row 1 and the 80th wraps to column 0 of row 2, leaving the
  // cursor just after it.
  Print(std::string(80, '-'));
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));
}

TEST_F(TeletypeTest, WritingPastTheLastRowScrollsTheScreenUp) {
  memory().Write8(TextCell(0, 24) + 1, 0x1F);
  for (int line = 0; line < 26; ++line) Print("line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(RowText(0, 6), "line 2");
  EXPECT_EQ(RowText(23, 7), "line 25");
  EXPECT_EQ(RowText(24, 4), "    ");
  EXPECT_EQ(Cursor(), std::make_pair(0, 24));
}

TEST_F(TeletypeTest, ScrollWindowMovesOnlyTheWindow) {
  struct Case {
    uint8_t function;
    int lines;
    const char* column_after;  // rows 0..4 of column 2, top to bottom
  };
  // Up by 1 turns BCD into CD and a blank, down by 2 leaves B at the bottom, and a count of 0
  // blanks the whole window. The literals are split because \x01 directly followed by B or E would
  // be read as one longer hex escape.
  const Case cases[] = {{0x06, 1, "ACD" "\x01" "E"}, {0x07, 2, "A" "\x01\x01" "BE"}, {0x06, 0, "A" "\x01\x01\x01" "E"}};
  for (const Case& c : cases) {
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 5; ++column)
        memory().Write16(TextCell(column, row), uint16_t(0x0700 | ('A' + row)));
    }
    // Window rows 1..3, columns 1..3; freed rows get character ' ' and
    // attribute 71h (checked through the marker \x01).
    Int10(uint16_t(c.function << 8 | c.lines), 0x7100, 0x0101, 0x0303);
    for (int row = 0; row < 5; ++row) {
      uint16_t cell = memory().Read16(TextCell(2, row));
      char shown = cell == 0x7120 ? '\x01' : char(cell & 0xFF);
      EXPECT_EQ(shown, c.column_after[row]) << int(c.function) << " row " << row;
      EXPECT_EQ(memory().Read8(TextCell(0, row)), 'A' + row);
    }
  }
}

TEST_F(TeletypeTest, WriteAndReadCharacterAtTheCursor) {
  Int10(0x0200, 0, 0, 0x0203);  // row 2, column 3
  Int10(0x0941, 0x004E, 3);     // 'A' in yellow on red, three times
  EXPECT_EQ(memory().Read16(TextCell(5, 2)), 0x4E41);
  EXPECT_EQ(memory().Read16(TextCell(6, 2)), 0x0720);
  // Function 09h leaves the cursor where it was, so this overwrites the first of the three cells.
  Int10(0x0A42, 0, 1);  // 'B', attribute kept
  EXPECT_EQ(Int10(0x0800).ax, 0x4E42);
}

// The text screen shows each cell's glyph in its foreground colour over
// its background colour.
TEST_F(TeletypeTest, TextModeScanOutShowsTheCharacters) {
  Print("Hi");
  memory().Write8(TextCell(1, 0) + 1, 0x1E);
  // After two letters the cursor stands on column 2, a cell that the loop below compares as a
  // plain space, so a visible cursor would add lit pixels there.
  Int10(0x0100, 0, 0x2000);  // cursor off
  Frame frame = Shot();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  const auto& font = fonts::Font8x16();
  struct Cell {
    int column;
    uint8_t character, fg, bg;
  };
  for (Cell cell : {Cell{0, 'H', 7, 0}, Cell{1, 'i', 14, 1}, Cell{2, ' ', 7, 0}}) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool lit = (font[cell.character * 16 + y] << x) & 0x80;
        ASSERT_EQ(frame.pixels[size_t(y) * 640 + cell.column * 8 + x], DacRgb(lit ? cell.fg : cell.bg))
            << cell.character << " " << x << "," << y;
      }
    }
  }
}

TEST_F(TeletypeTest, Mode13hDrawsTheRomGlyphInTheColourGiven) {
  Int10(0x0013);
  Print("A", 12);
  const auto& font = fonts::Font8x8();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool lit = (font['A' * 8 + y] << x) & 0x80;
      ASSERT_EQ(memory().Read8(Memory::kVideoBase + uint32_t(320 * y + x)), lit ? 12 : 0);
    }
  }
  Int10(0x0200, 0, 0, 0);
  // Mode 13h memory holds pixels and no character codes, so getting 'A' back means recognising the
  // drawn shape. Reading must not move the cursor either.
  EXPECT_EQ(Int10(0x0800).al(), 'A');
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

// BEL sounds the speaker through timer channel 2 and the gate at port 61h
// for about half a second of machine time.
class SpeakerPorts final : public PortDevice, public TimedDevice {
 public:
  uint8_t In(uint16_t port) override { return port == 0x61 ? gate : 0xFF; }
  void Out(uint16_t port, uint8_t value) override {
    writes.emplace_back(port, value);
    if (port == 0x61) gate = value;
  }
  // A steady tick, so that the machine has something to wait for.
  Nanos NextEvent(Nanos now) override { return (now / kTick + 1) * kTick; }
  void Advance(Nanos) override {}

  // NextEvent gives the first multiple of this strictly after now: 55 ms at time 0, and 110 ms at
  // exactly 55 ms.
  static constexpr Nanos kTick = 55 * kMillisecond;
  uint8_t gate = 0x30;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

TEST_F(TeletypeTest, BellBeepsOnTheSpeaker) {
  SpeakerPorts speaker;
  machine.AttachPorts(0x42, 0x43, &speaker);
  machine.AttachPorts(0x61, 0x61, &speaker);
  machine.AttachTimed(&speaker);
  // The system BIOS's wait (interrupt 15h, function 86h) times the beep.
  FarPtr wait{0x0100, 0x5000};
  machine.BindHostCode(wait, [this](Registers& r) {
    ASSERT_EQ(r.ah(), 0x86);
    // CX:DX is a count of microseconds. CX is widened before the shift, as a 16-bit value of 8000h
    // or more would overflow a signed int.
    machine.clock().WaitUntil(machine.Now() + Nanos((uint32_t{r.cx} << 16) | r.dx) * kMicrosecond);
  });
  machine.SetVector(0x15, wait);
  Print("\a");
  machine.DetachTimed(&speaker);
  // 1331 is 0533h, sent low byte first as control word B6h announces. The gate then goes from 30h
  // to 33h, which sets its two low bits, and back to its starting value.
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x43, 0xB6}, {0x42, 1331 & 0xFF}, {0x42, 1331 >> 8}, {0x61, 0x33}, {0x61, 0x30}};
  EXPECT_EQ(speaker.writes, expected);
  EXPECT_GE(machine.Now(), 31 * kSecond / 64);
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

}  // namespace
}  // namespace pc::testing
