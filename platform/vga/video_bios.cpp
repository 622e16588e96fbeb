#include "platform/vga/video_bios.h"

#include <algorithm>
#include <array>

#include "platform/vga/default_palette.h"
#include "platform/vga/fonts.h"

namespace pc {

namespace {

// Video fields of the BIOS data area (linear addresses).
constexpr uint32_t kBdaMode = 0x449;          // byte
constexpr uint32_t kBdaColumns = 0x44A;       // word
constexpr uint32_t kBdaPageSize = 0x44C;      // word, bytes
constexpr uint32_t kBdaPageStart = 0x44E;     // word, byte offset
constexpr uint32_t kBdaCursors = 0x450;       // 8 words: column, row
constexpr uint32_t kBdaCursorShape = 0x460;   // word: end, start
constexpr uint32_t kBdaActivePage = 0x462;    // byte
constexpr uint32_t kBdaCrtcBase = 0x463;      // word
constexpr uint32_t kBdaModeControl = 0x465;   // byte (3x8h register)
constexpr uint32_t kBdaColourSelect = 0x466;  // byte (3x9h register)
constexpr uint32_t kBdaRows = 0x484;          // byte, rows - 1
constexpr uint32_t kBdaCharHeight = 0x485;    // word
constexpr uint32_t kBdaVideoControl = 0x487;  // byte, bit 7: memory kept
constexpr uint32_t kBdaSwitches = 0x488;      // byte
constexpr uint32_t kBdaVgaFlags = 0x489;      // byte
constexpr uint32_t kBdaCombination = 0x48A;   // byte

constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr int kGraphicsPitch = 320;
constexpr int kCell = 8;  // graphics character cells are 8x8 pixels

constexpr uint8_t kVgaColourDisplay = 0x08;

// A mode's register values as the BIOS programs them.
struct ModeTable {
  uint8_t mode;
  int columns, rows, char_height;
  uint16_t page_size;
  uint8_t misc_output;
  std::array<uint8_t, 5> sequencer;
  std::array<uint8_t, 25> crtc;
  std::array<uint8_t, 9> graphics;
  std::array<uint8_t, 21> attribute;
  uint8_t mode_control, colour_select;
};

constexpr ModeTable kText80x25 = {
    0x03, 80, 25, 16, 0x1000, 0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E,
     0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3,
     0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    // Palette registers straight to DAC colours 0..15, which the mode set
    // loads with the text colours.
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
     0x0C, 0x0D, 0x0E, 0x0F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    0x29, 0x30};

constexpr ModeTable kGraphics320x200 = {
    0x13, 40, 25, 8, 0xFA00, 0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3,
     0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
     0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    0x09, 0x3F};

const ModeTable* FindMode(uint8_t mode) {
  if (mode == kText80x25.mode) return &kText80x25;
  if (mode == kGraphics320x200.mode) return &kGraphics320x200;
  return nullptr;
}

// The PC BIOS beep: 896 Hz on timer channel 2 for 31/64 s.
constexpr uint16_t kBeepDivisor = 1331;
constexpr Nanos kBeepLength = 31 * kSecond / 64;

}  // namespace

VideoBios::VideoBios(Machine& machine, Vga& vga) : machine_(machine), vga_(vga) {
  const auto& font = fonts::Font8x8();
  machine_.memory().CopyIn(kFont8x8.Linear(), font.data(), uint32_t(font.size()));
  machine_.memory().CopyIn(kPcGraphicsCharacters.Linear(), font.data(),
                           uint32_t(font.size() / 2));
  machine_.BindHostCode(kEntry, [this](Registers& regs) { Handle(regs); });
  machine_.SetVector(0x10, kEntry);
  machine_.SetVector(0x1F, kFont8x8Upper);
  machine_.SetVector(0x43, kFont8x8);
  SetMode(0x03);
}

VideoBios::~VideoBios() {
  machine_.UnbindHostCode(kEntry.Linear(), kEntry.Linear() + 1);
}

void VideoBios::Handle(Registers& regs) {
  switch (regs.ah()) {
    case 0x00: SetMode(regs.al()); break;
    case 0x01: SetCursorShape(regs.cx); break;
    case 0x02: SetCursor(regs.bh(), {regs.dl(), regs.dh()}); break;
    case 0x03: {
      Cursor cursor = GetCursor(regs.bh());
      regs.set_dl(uint8_t(cursor.column));
      regs.set_dh(uint8_t(cursor.row));
      regs.cx = machine_.memory().Read16(kBdaCursorShape);
      break;
    }
    case 0x05: SelectPage(regs.al()); break;
    case 0x06: Scroll(regs, true); break;
    case 0x07: Scroll(regs, false); break;
    case 0x08: ReadCharacter(regs); break;
    case 0x09: WriteCharacters(regs, true); break;
    case 0x0A: WriteCharacters(regs, false); break;
    case 0x0E: Teletype(regs.al(), regs.bl()); break;
    case 0x0F: {
      Memory& memory = machine_.memory();
      regs.set_al(uint8_t(memory.Read8(kBdaMode) |
                          (memory.Read8(kBdaVideoControl) & 0x80)));
      regs.set_ah(uint8_t(memory.Read16(kBdaColumns)));
      regs.set_bh(uint8_t(ActivePage()));
      break;
    }
    case 0x10: Palette(regs); break;
    case 0x11: FontInformation(regs); break;
    case 0x12: AdapterInformation(regs); break;
    case 0x1A:
      if (regs.al() <= 1) {
        if (regs.al() == 0) regs.bx = kVgaColourDisplay;
        regs.set_al(0x1A);
      }
      break;
    default: break;  // not provided: registers come back unchanged
  }
}

// ---- Mode set -------------------------------------------------------------

void VideoBios::SetMode(uint8_t mode_and_keep) {
  const ModeTable* table = FindMode(mode_and_keep & 0x7F);
  if (!table) return;
  bool keep = mode_and_keep & 0x80;
  vga_.SetMiscOutput(table->misc_output);
  for (size_t i = 0; i < table->sequencer.size(); ++i)
    vga_.SetRegister(Vga::Unit::kSequencer, uint8_t(i), table->sequencer[i]);
  for (size_t i = 0; i < table->crtc.size(); ++i)
    vga_.SetRegister(Vga::Unit::kCrtc, uint8_t(i), table->crtc[i]);
  for (size_t i = 0; i < table->graphics.size(); ++i)
    vga_.SetRegister(Vga::Unit::kGraphics, uint8_t(i), table->graphics[i]);
  for (size_t i = 0; i < table->attribute.size(); ++i)
    vga_.SetRegister(Vga::Unit::kAttribute, uint8_t(i), table->attribute[i]);
  vga_.Out(0x3C6, 0xFF);  // pel mask
  const auto& palette = DefaultPalette();
  for (int c = 0; c < 256; ++c) {
    vga_.SetDacColour(uint8_t(c), {palette[3 * c], palette[3 * c + 1],
                                   palette[3 * c + 2]});
  }

  Memory& memory = machine_.memory();
  if (!keep) {
    if (table->mode == kGraphics320x200.mode) {
      vga_.ClearPlanes();
    } else {
      for (uint32_t at = 0; at < Vga::kTextMemorySize; at += 2)
        memory.Write16(Vga::kTextMemory + at, 0x0720);
    }
  }

  memory.Write8(kBdaMode, table->mode);
  memory.Write16(kBdaColumns, uint16_t(table->columns));
  memory.Write16(kBdaPageSize, table->page_size);
  memory.Write16(kBdaPageStart, 0);
  for (int page = 0; page < 8; ++page) memory.Write16(kBdaCursors + 2 * page, 0);
  memory.Write8(kBdaActivePage, 0);
  memory.Write16(kBdaCrtcBase, 0x3D4);
  memory.Write8(kBdaModeControl, table->mode_control);
  memory.Write8(kBdaColourSelect, table->colour_select);
  memory.Write8(kBdaRows, uint8_t(table->rows - 1));
  memory.Write16(kBdaCharHeight, uint16_t(table->char_height));
  memory.Write8(kBdaVideoControl, uint8_t(0x60 | (keep ? 0x80 : 0)));
  memory.Write8(kBdaSwitches, 0x09);
  memory.Write8(kBdaVgaFlags, 0x11);
  memory.Write8(kBdaCombination, 0x0B);
  // The cursor shape as a CGA program would give it; the registers carry
  // the shape for 16-line cells.
  memory.Write16(kBdaCursorShape, 0x0607);
}

// ---- Cursor and pages -----------------------------------------------------

VideoBios::Geometry VideoBios::CurrentGeometry() {
  Memory& memory = machine_.memory();
  return {memory.Read16(kBdaColumns), memory.Read8(kBdaRows) + 1,
          memory.Read8(kBdaMode) == kGraphics320x200.mode};
}

int VideoBios::ActivePage() { return machine_.memory().Read8(kBdaActivePage) & 7; }

void VideoBios::SetCursorShape(uint16_t shape) {
  machine_.memory().Write16(kBdaCursorShape, shape);
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0A, uint8_t((shape >> 8) & 0x3F));
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0B, uint8_t(shape & 0x1F));
}

VideoBios::Cursor VideoBios::GetCursor(int page) {
  uint16_t position = machine_.memory().Read16(kBdaCursors + 2 * (page & 7));
  return {position & 0xFF, position >> 8};
}

void VideoBios::SetCursor(int page, Cursor cursor) {
  page &= 7;
  machine_.memory().Write16(kBdaCursors + 2 * page,
                            uint16_t(cursor.row << 8 | cursor.column));
  Geometry geometry = CurrentGeometry();
  if (page != ActivePage() || geometry.graphics) return;
  uint32_t start = machine_.memory().Read16(kBdaPageStart) / 2;
  uint32_t location = start + uint32_t(cursor.row * geometry.columns + cursor.column);
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0E, uint8_t(location >> 8));
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0F, uint8_t(location));
}

// Text pages only: mode 13h has one page.
void VideoBios::SelectPage(int page) {
  if (CurrentGeometry().graphics || page > 7) return;
  Memory& memory = machine_.memory();
  uint16_t start = uint16_t(page * memory.Read16(kBdaPageSize));
  memory.Write8(kBdaActivePage, uint8_t(page));
  memory.Write16(kBdaPageStart, start);
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0C, uint8_t((start / 2) >> 8));
  vga_.SetRegister(Vga::Unit::kCrtc, 0x0D, uint8_t(start / 2));
  SetCursor(page, GetCursor(page));
}

// ---- Character cells ------------------------------------------------------

uint32_t VideoBios::CellAddress(int page, int column, int row) {
  Geometry geometry = CurrentGeometry();
  if (geometry.graphics)
    return kGraphicsMemory + uint32_t(row * kCell * kGraphicsPitch + column * kCell);
  uint32_t page_start = uint32_t(page) * machine_.memory().Read16(kBdaPageSize);
  return Vga::kTextMemory +
         ((page_start + uint32_t(row * geometry.columns + column) * 2) &
          (Vga::kTextMemorySize - 1));
}

void VideoBios::PutCell(int page, int column, int row, uint8_t character,
                        uint8_t attribute, bool keep_attribute) {
  Memory& memory = machine_.memory();
  uint32_t at = CellAddress(page, column, row);
  if (!CurrentGeometry().graphics) {
    memory.Write8(at, character);
    if (!keep_attribute) memory.Write8(at + 1, attribute);
    return;
  }
  uint32_t glyph = machine_.Vector(0x43).Linear() + uint32_t(character) * kCell;
  for (int y = 0; y < kCell; ++y, at += kGraphicsPitch) {
    uint8_t bits = memory.Read8(glyph + uint32_t(y));
    for (int x = 0; x < kCell; ++x)
      memory.Write8(at + uint32_t(x), (bits << x) & 0x80 ? attribute : 0);
  }
}

void VideoBios::CopyCell(int page, int from_column, int from_row, int to_column,
                         int to_row) {
  Memory& memory = machine_.memory();
  uint32_t from = CellAddress(page, from_column, from_row);
  uint32_t to = CellAddress(page, to_column, to_row);
  if (!CurrentGeometry().graphics) {
    memory.Write16(to, memory.Read16(from));
    return;
  }
  for (int y = 0; y < kCell; ++y) {
    uint32_t line = uint32_t(y * kGraphicsPitch);
    memory.Copy(to + line, from + line, kCell);
  }
}

void VideoBios::ClearCell(int page, int column, int row, uint8_t attribute) {
  Memory& memory = machine_.memory();
  uint32_t at = CellAddress(page, column, row);
  if (!CurrentGeometry().graphics) {
    memory.Write16(at, uint16_t(attribute << 8 | ' '));
    return;
  }
  for (int y = 0; y < kCell; ++y) memory.Fill(at + uint32_t(y * kGraphicsPitch), attribute, kCell);
}

uint8_t VideoBios::ReadCellAttribute(int page, int column, int row) {
  if (CurrentGeometry().graphics) return 0;
  return machine_.memory().Read8(CellAddress(page, column, row) + 1);
}

// Moves the rectangle's rows by `lines` (up or down) and clears the rows
// that come free; 0 lines, or more than the rectangle has, clears it all.
void VideoBios::ScrollRect(int page, int top, int left, int bottom, int right,
                           int lines, bool up, uint8_t attribute) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int source = up ? row + lines : row - lines;
    bool from_inside = up ? source <= bottom : source >= top;
    for (int column = left; column <= right; ++column) {
      if (from_inside) {
        CopyCell(page, column, source, column, row);
      } else {
        ClearCell(page, column, row, attribute);
      }
    }
  }
}

void VideoBios::Scroll(const Registers& regs, bool up) {
  Geometry geometry = CurrentGeometry();
  int top = regs.ch(), left = regs.cl();
  int bottom = std::min<int>(regs.dh(), geometry.rows - 1);
  int right = std::min<int>(regs.dl(), geometry.columns - 1);
  if (top > bottom || left > right) return;
  ScrollRect(ActivePage(), top, left, bottom, right, regs.al(), up, regs.bh());
}

// In mode 13h the character is recognised by comparing the cell's lit
// pixels with the font; 0 when nothing matches.
void VideoBios::ReadCharacter(Registers& regs) {
  int page = regs.bh() & 7;
  Cursor cursor = GetCursor(page);
  Memory& memory = machine_.memory();
  uint32_t at = CellAddress(page, cursor.column, cursor.row);
  if (!CurrentGeometry().graphics) {
    regs.ax = memory.Read16(at);
    return;
  }
  std::array<uint8_t, kCell> pattern{};
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (memory.Read8(at + uint32_t(y * kGraphicsPitch + x)))
        pattern[y] |= uint8_t(0x80 >> x);
    }
  }
  uint32_t font = machine_.Vector(0x43).Linear();
  regs.ax = 0;
  for (int c = 0; c < 256; ++c) {
    bool same = true;
    for (int y = 0; y < kCell && same; ++y)
      same = memory.Read8(font + uint32_t(c * kCell + y)) == pattern[y];
    if (same) {
      regs.set_al(uint8_t(c));
      return;
    }
  }
}

// CX copies from the cursor on, along the row and on to the next rows, up
// to the end of the page; the cursor stays.
void VideoBios::WriteCharacters(const Registers& regs, bool with_attribute) {
  Geometry geometry = CurrentGeometry();
  int page = regs.bh() & 7;
  Cursor cursor = GetCursor(page);
  int cell = cursor.row * geometry.columns + cursor.column;
  int end = std::min(cell + regs.cx, geometry.columns * geometry.rows);
  bool keep_attribute = !with_attribute && !geometry.graphics;
  for (; cell < end; ++cell) {
    PutCell(page, cell % geometry.columns, cell / geometry.columns, regs.al(),
            regs.bl(), keep_attribute);
  }
}

// Teletype output on the active page: CR, LF, BS and BEL act; every other
// character is written (keeping the cell's attribute in text mode, in the
// colour BL in mode 13h) and moves the cursor on. Going past the last row
// scrolls the screen up, with the attribute found at the cursor for the
// new line (colour 0 in mode 13h).
void VideoBios::Teletype(uint8_t character, uint8_t colour) {
  Geometry geometry = CurrentGeometry();
  int page = ActivePage();
  Cursor cursor = GetCursor(page);
  switch (character) {
    case '\r': cursor.column = 0; break;
    case '\n': ++cursor.row; break;
    case '\b':
      if (cursor.column > 0) --cursor.column;
      break;
    case '\a': Beep(); return;
    default:
      PutCell(page, cursor.column, cursor.row, character, colour, true);
      if (++cursor.column >= geometry.columns) {
        cursor.column = 0;
        ++cursor.row;
      }
      break;
  }
  if (cursor.row >= geometry.rows) {
    cursor.row = geometry.rows - 1;
    uint8_t fill = ReadCellAttribute(page, cursor.column, cursor.row);
    ScrollRect(page, 0, 0, geometry.rows - 1, geometry.columns - 1, 1, true, fill);
  }
  SetCursor(page, cursor);
}

// Timer channel 2 through the speaker gate, as the PC BIOS sounds BEL; the
// system BIOS's wait (interrupt 15h, function 86h) times it exactly, with
// interrupts on.
void VideoBios::Beep() {
  machine_.Out8(0x43, 0xB6);
  machine_.Out8(0x42, kBeepDivisor & 0xFF);
  machine_.Out8(0x42, kBeepDivisor >> 8);
  uint8_t gate = machine_.In8(0x61);
  machine_.Out8(0x61, gate | 0x03);
  uint32_t microseconds = uint32_t(kBeepLength / kMicrosecond);
  Registers wait;
  wait.ax = 0x8600;
  wait.cx = uint16_t(microseconds >> 16);
  wait.dx = uint16_t(microseconds & 0xFFFF);
  machine_.Interrupt(0x15, wait);
  machine_.Out8(0x61, gate & 0xFC);
}

// ---- Palette, fonts, adapter ----------------------------------------------

void VideoBios::Palette(Registers& regs) {
  Memory& memory = machine_.memory();
  uint32_t table = FarPtr{regs.dx, regs.es}.Linear();
  auto set_attribute = [&](uint8_t index, uint8_t value) {
    vga_.SetRegister(Vga::Unit::kAttribute, index, value);
  };
  auto attribute = [&](uint8_t index) {
    return vga_.Register(Vga::Unit::kAttribute, index);
  };
  switch (regs.al()) {
    case 0x00:  // one palette register (or 11h, the border)
      if (regs.bl() <= 0x0F || regs.bl() == 0x11) set_attribute(regs.bl(), regs.bh());
      break;
    case 0x01: set_attribute(0x11, regs.bh()); break;
    case 0x02:  // sixteen palette registers and the border from ES:DX
      for (uint8_t i = 0; i < 16; ++i) set_attribute(i, memory.Read8(table + i));
      set_attribute(0x11, memory.Read8(table + 16));
      break;
    case 0x03:  // BL = 1: bit 7 of the attribute blinks; 0: bright background
      set_attribute(0x10, uint8_t((attribute(0x10) & ~0x08) | (regs.bl() & 1 ? 0x08 : 0)));
      break;
    case 0x07: regs.set_bh(attribute(regs.bl() & 0x1F)); break;
    case 0x08: regs.set_bh(attribute(0x11)); break;
    case 0x09:
      for (uint8_t i = 0; i < 16; ++i) memory.Write8(table + i, attribute(i));
      memory.Write8(table + 16, attribute(0x11));
      break;
    case 0x10:
      vga_.SetDacColour(regs.bl(), {regs.dh(), regs.ch(), regs.cl()});
      break;
    case 0x12:  // CX colours from BX, three bytes each at ES:DX
      for (uint32_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
        uint32_t at = table + 3 * i;
        vga_.SetDacColour(uint8_t(regs.bx + i), {memory.Read8(at), memory.Read8(at + 1),
                                                 memory.Read8(at + 2)});
      }
      break;
    case 0x15: {
      Vga::Colour colour = vga_.DacColour(regs.bl());
      regs.set_dh(colour.red);
      regs.set_ch(colour.green);
      regs.set_cl(colour.blue);
      break;
    }
    case 0x17:
      for (uint32_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
        Vga::Colour colour = vga_.DacColour(uint8_t(regs.bx + i));
        memory.Write8(table + 3 * i, colour.red);
        memory.Write8(table + 3 * i + 1, colour.green);
        memory.Write8(table + 3 * i + 2, colour.blue);
      }
      break;
    default: break;
  }
}

// 1130h: ES:BP at a font (BH = 0: vector 1Fh, 1: vector 43h, 3: the 8x8
// font, all 256 characters, 4: its upper half), CX the character height of
// the mode on screen, DL its rows - 1.
void VideoBios::FontInformation(Registers& regs) {
  if (regs.al() != 0x30) return;
  FarPtr font{};
  switch (regs.bh()) {
    case 0: font = machine_.Vector(0x1F); break;
    case 1: font = machine_.Vector(0x43); break;
    case 3: font = kFont8x8; break;
    case 4: font = kFont8x8Upper; break;
    default: return;
  }
  regs.es = font.segment;
  regs.bp = font.offset;
  regs.cx = machine_.memory().Read16(kBdaCharHeight);
  regs.set_dl(machine_.memory().Read8(kBdaRows));
}

void VideoBios::AdapterInformation(Registers& regs) {
  switch (regs.bl()) {
    case 0x10:  // colour, 256 KiB, feature bits 0, switches 9
      regs.bx = 0x0003;
      regs.cx = 0x0009;
      break;
    case 0x36: {  // refresh: AL = 0 on, 1 off (clocking mode bit 5)
      uint8_t clocking = vga_.Register(Vga::Unit::kSequencer, 0x01);
      bool off = regs.al() & 1;
      vga_.SetRegister(Vga::Unit::kSequencer, 0x01,
                       uint8_t(off ? clocking | 0x20 : clocking & ~0x20));
      regs.set_al(0x12);
      break;
    }
    default: break;
  }
}

}  // namespace pc
