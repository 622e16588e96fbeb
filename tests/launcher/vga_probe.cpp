// A child for the launcher's tests. Its command tail names what it does to
// the video mode: "13" or "93" (set through interrupt 10h, then draws a
// picture in the unchained layout it expects), "03" (text mode through
// interrupt 10h), "direct" (mode 13h programmed through the registers
// alone, then the same picture in the linear layout). After the mode change
// it prints the registers the launcher changes and the answer of function
// 0Fh.
#include <cstdio>
#include <string>

#include "platform/runtime/runtime.h"

namespace {

uint8_t ReadIndexed(uint16_t index_port, uint8_t index) {
  rt::OutPort(index_port, index);
  return rt::InPort(index_port + 1);
}

void Print(const char* format, unsigned a, unsigned b = 0, unsigned c = 0,
           unsigned d = 0, unsigned e = 0) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  rt::Write(line);
}

void ReportRegisters() {
  Print("SEQ4=%02X GC5=%02X GC6=%02X CRTC14=%02X CRTC17=%02X\r\n",
        ReadIndexed(0x3C4, 0x04), ReadIndexed(0x3CE, 0x05),
        ReadIndexed(0x3CE, 0x06), ReadIndexed(0x3D4, 0x14),
        ReadIndexed(0x3D4, 0x17));
}

void SetModeThroughBios(uint16_t ax) {
  pc::Registers regs;
  regs.ax = ax;
  regs.dx = 0x1234;
  rt::Intr(0x10, regs);
  Print("SET AX=%04X DX=%04X\r\n", regs.ax, regs.dx);
}

void ReportMode() {
  pc::Registers regs;
  regs.ax = 0x0F00;
  rt::Intr(0x10, regs);
  Print("MODE AX=%04X BX=%04X\r\n", regs.ax, regs.bx);
}

// The standard register set of mode 13h.
void ProgramMode13Directly() {
  static const uint8_t kSequencer[] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
  static const uint8_t kCrtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF,
                                  0x1F, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40,
                                  0x96, 0xB9, 0xA3, 0xFF};
  static const uint8_t kGraphics[] = {0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x40, 0x05, 0x0F, 0xFF};
  static const uint8_t kAttribute[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                       0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                       0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};
  rt::OutPort(0x3C2, 0x63);
  for (uint8_t i = 0; i < sizeof kSequencer; ++i) rt::OutPortW(0x3C4, uint16_t(kSequencer[i] << 8 | i));
  rt::OutPortW(0x3D4, 0x0E11);  // unlock CRTC registers 0..7
  for (uint8_t i = 0; i < sizeof kCrtc; ++i) rt::OutPortW(0x3D4, uint16_t(kCrtc[i] << 8 | i));
  for (uint8_t i = 0; i < sizeof kGraphics; ++i) rt::OutPortW(0x3CE, uint16_t(kGraphics[i] << 8 | i));
  rt::InPort(0x3DA);  // attribute controller to its index state
  for (uint8_t i = 0; i < sizeof kAttribute; ++i) {
    rt::OutPort(0x3C0, i);
    rt::OutPort(0x3C0, kAttribute[i]);
  }
  rt::OutPort(0x3C0, 0x20);  // show the picture
}

// 256 distinct colours, so that every pixel value is told apart.
void LoadPalette() {
  rt::OutPort(0x3C8, 0);
  for (int c = 0; c < 256; ++c) {
    rt::OutPort(0x3C9, uint8_t(c & 63));
    rt::OutPort(0x3C9, uint8_t(c >> 2));
    rt::OutPort(0x3C9, uint8_t((255 - c) >> 2));
  }
}

uint8_t Colour(int x, int y) { return uint8_t(x ^ (y * 3)); }

void DrawUnchained() {
  for (int plane = 0; plane < 4; ++plane) {
    rt::OutPortW(0x3C4, uint16_t((1 << plane) << 8 | 0x02));
    for (int y = 0; y < 200; ++y) {
      for (int column = 0; column < 80; ++column) {
        rt::PokeB(0xA000, uint16_t(80 * y + column), Colour(4 * column + plane, y));
      }
    }
  }
}

void DrawLinear() {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) rt::PokeB(0xA000, uint16_t(320 * y + x), Colour(x, y));
  }
}

// The report comes before the picture: in a graphics mode the text reaches
// the screen too, and the picture then covers it.
void Main() {
  std::string action = rt::CommandTail();
  if (!action.empty() && action[0] == ' ') action.erase(0, 1);
  bool planar = action == "13" || action == "93";
  if (planar || action == "03") {
    SetModeThroughBios(action == "13" ? 0x0013 : action == "93" ? 0x0093 : 0x0003);
  } else if (action == "direct") {
    ProgramMode13Directly();
  }
  ReportRegisters();
  ReportMode();
  if (planar || action == "direct") {
    LoadPalette();
    planar ? DrawUnchained() : DrawLinear();
  }
}

}  // namespace

PC_PROGRAM(0x20, Main)
