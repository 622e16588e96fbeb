// TESTPAT.EXE: shows that the machine works. It sets mode 13h and draws a
// test pattern, switches the adapter to the unchained four-page layout and
// flips between two pages at the vertical retrace, fades the palette out
// and in through the DAC, waits for a key or a few seconds, and goes back
// to the text mode with one line of text.
#include <cstdint>

#include "platform/runtime/runtime.h"

namespace {

constexpr uint16_t kVideoSegment = 0xA000;
constexpr int kWidth = 320, kHeight = 200;
constexpr uint16_t kPageBytes = kWidth / 4 * kHeight;  // one unchained page
constexpr uint16_t kSequencer = 0x3C4, kGraphics = 0x3CE, kCrtc = 0x3D4;
constexpr uint16_t kStatus = 0x3DA, kDacWrite = 0x3C8, kDacData = 0x3C9;
constexpr uint8_t kRetrace = 0x08;
constexpr uint32_t kWaitTicks = 55;  // about three seconds

struct Rgb {
  uint8_t r, g, b;
};
Rgb palette[256];

void SetMode(uint8_t mode) {
  pc::Registers r;
  r.ax = mode;
  rt::Intr(0x10, r);
}

// Colours 1..15 are primaries and greys; 16..255 run through the hues of
// a colour wheel in eight bands of brightness.
void BuildPalette() {
  for (int i = 0; i < 16; ++i) {
    uint8_t level = uint8_t(i * 63 / 15);
    palette[i] = {uint8_t(i & 4 ? 63 : level / 3), uint8_t(i & 2 ? 63 : level / 3),
                  uint8_t(i & 1 ? 63 : level / 3)};
  }
  palette[0] = {0, 0, 0};
  palette[15] = {63, 63, 63};
  for (int i = 16; i < 256; ++i) {
    int hue = (i - 16) % 30, band = (i - 16) / 30 + 1;  // band 1..8
    int up = hue % 10 * 63 / 10, down = 63 - up;
    int sector = hue / 10;
    int c[3] = {0, 0, 0};
    c[sector] = down;
    c[(sector + 1) % 3] = up;
    for (int k = 0; k < 3; ++k) c[k] = c[k] * band / 8;
    palette[i] = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
  }
}

void WaitForRetraceStart() {
  while (rt::InPort(kStatus) & kRetrace) {}
  while (!(rt::InPort(kStatus) & kRetrace)) {}
}

// Loads the palette scaled by level/63, at the start of a retrace.
void LoadPalette(int level) {
  WaitForRetraceStart();
  rt::DisableInterrupts();
  rt::OutPort(kDacWrite, 0);
  for (const Rgb& c : palette) {
    rt::OutPort(kDacData, uint8_t(c.r * level / 63));
    rt::OutPort(kDacData, uint8_t(c.g * level / 63));
    rt::OutPort(kDacData, uint8_t(c.b * level / 63));
  }
  rt::EnableInterrupts();
}

// The pattern: a frame, colour bars, a 16x16 block of all 256 colours,
// a cross through the centre and a marker square whose place tells the
// pages apart.
uint8_t PatternPixel(int x, int y, int page) {
  if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) return 15;
  if (x == kWidth / 2 || y == kHeight / 2) return 7;
  int gx = x - 96, gy = y - 52;
  if (gx >= 0 && gx < 128 && gy >= 0 && gy < 96) return uint8_t(gy / 6 * 16 + gx / 8);
  int marker_x = page == 0 ? 16 : kWidth - 48;
  if (x >= marker_x && x < marker_x + 32 && y >= 16 && y < 48) return uint8_t(page == 0 ? 12 : 10);
  return uint8_t(16 + (x / 20) * 16);
}

void DrawLinear() {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      rt::PokeB(kVideoSegment, uint16_t(y * kWidth + x), PatternPixel(x, y, 0));
    }
  }
}

// Chain-4 and odd/even off, byte addressing: four planes, 80 bytes a row.
void EnterUnchained() {
  rt::OutPortW(kSequencer, 0x0604);
  rt::OutPortW(kGraphics, 0x4005);
  rt::OutPortW(kGraphics, 0x0506);
  rt::OutPortW(kCrtc, 0x0014);
  rt::OutPortW(kCrtc, 0xE317);
}

void DrawPlanar(int page) {
  uint16_t base = uint16_t(page * kPageBytes);
  for (int plane = 0; plane < 4; ++plane) {
    rt::OutPortW(kSequencer, uint16_t((1 << plane) << 8 | 0x02));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = plane; x < kWidth; x += 4) {
        rt::PokeB(kVideoSegment, uint16_t(base + y * 80 + x / 4), PatternPixel(x, y, page));
      }
    }
  }
}

void ShowPage(int page) {
  uint16_t start = uint16_t(page * kPageBytes);
  rt::DisableInterrupts();
  rt::OutPortW(kCrtc, uint16_t((start & 0xFF) << 8 | 0x0D));
  rt::OutPortW(kCrtc, uint16_t((start >> 8) << 8 | 0x0C));
  rt::EnableInterrupts();
  WaitForRetraceStart();
}

bool WaitForKeyOrTimeout() {
  uint32_t until = rt::TickCount() + kWaitTicks;
  while (rt::TickCount() < until) {
    if (rt::KeyPressed()) {
      if (rt::ReadKey() == 0) rt::ReadKey();  // the scan code of an extended key
      return true;
    }
    rt::Idle();
  }
  return false;
}

void Main() {
  BuildPalette();
  SetMode(0x13);
  LoadPalette(63);
  DrawLinear();
  for (int frame = 0; frame < 35; ++frame) WaitForRetraceStart();
  EnterUnchained();
  DrawPlanar(0);
  DrawPlanar(1);
  for (int flip = 0; flip < 8; ++flip) {
    ShowPage(flip % 2);
    for (int frame = 0; frame < 8; ++frame) WaitForRetraceStart();
  }
  for (int level = 63; level >= 0; level -= 3) LoadPalette(level);
  for (int level = 0; level <= 63; level += 3) LoadPalette(level);
  bool key = WaitForKeyOrTimeout();
  SetMode(0x03);
  rt::WriteLn(key ? "TESTPAT: the machine works (a key was pressed)."
                  : "TESTPAT: the machine works.");
}

}  // namespace

PC_PROGRAM(0x0100, Main)
