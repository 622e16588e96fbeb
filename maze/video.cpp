// Mode 13h, the palette, the retrace wait and the drawing primitives over a
// drawing target that is the screen or a byte image in memory.
#include "maze/video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/runtime.h"

namespace maze {

uint16_t TargetWidth = 320;
uint16_t TargetHeight = 200;
uint8_t* TargetPixels = kScreen;
uint8_t PenSize = 1;
uint8_t InitialVideoMode = 0;

namespace {

constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint32_t kPlaneSize = 0x10000;
constexpr int kFadeSteps = 64;
constexpr int kMaxPaletteEntries = 257;

// Mode 13h addresses the planes chain-4: the two low address bits pick the
// plane, the rest is the byte inside it.
uint8_t& ScreenByte(uint16_t offset) {
  return rt::Machine().VideoPlanes()[(offset & 3u) * kPlaneSize + (offset & 0xFFFCu)];
}

// The screen bytes offset .. offset + count - 1 (wrapping at the end of the
// window as a segment offset does), one plane at a time: every fourth byte
// of the run lies in the same plane, four bytes further on. `visit` gets the
// plane byte of the run's first byte in that plane, that byte's index in the
// run and how many of the run's bytes the plane holds.
template <typename Visit>
void ForEachPlaneRun(uint16_t offset, uint16_t count, Visit visit) {
  uint8_t* planes = rt::Machine().VideoPlanes();
  const uint32_t to_window_end = kPlaneSize - offset;
  const uint32_t here = std::min<uint32_t>(count, to_window_end);
  for (uint32_t first = 0; first < std::min<uint32_t>(here, 4); ++first) {
    const uint32_t at = offset + first;
    visit(planes + (at & 3u) * kPlaneSize + (at & 0xFFFCu), first, (here - first + 3) / 4);
  }
  if (here == count) return;
  // The rest starts again at offset 0: the same walk with the indices moved.
  const uint32_t rest = count - here;
  for (uint32_t first = 0; first < std::min<uint32_t>(rest, 4); ++first)
    visit(planes + first * kPlaneSize, here + first, (rest - first + 3) / 4);
}

// A run of whole groups of four screen bytes (the view's rows are): each
// group is one byte in each plane, all four at the group's offset.
void WriteWholeGroups(uint16_t offset, const uint8_t* source, uint16_t count) {
  uint8_t* plane0 = rt::Machine().VideoPlanes() + offset;
  uint8_t* plane1 = plane0 + kPlaneSize;
  uint8_t* plane2 = plane1 + kPlaneSize;
  uint8_t* plane3 = plane2 + kPlaneSize;
  for (uint32_t i = 0; i < count; i += 4) {
    uint32_t group;
    std::memcpy(&group, source + i, 4);
    plane0[i] = uint8_t(group);
    plane1[i] = uint8_t(group >> 8);
    plane2[i] = uint8_t(group >> 16);
    plane3[i] = uint8_t(group >> 24);
  }
}

void VideoBios(pc::Registers& regs) { rt::Intr(0x10, regs); }

// A read of the status port lets machine time run on to the next change of
// its bits; should a run of reads not get there, the loop idles the machine
// as every busy wait does.
void WaitForStatus(uint8_t mask, bool set) {
  constexpr int kReadsBeforeIdling = 4096;
  for (int reads = 1; ((rt::InPort(kStatusPort) & mask) != 0) != set; ++reads)
    if (reads >= kReadsBeforeIdling) rt::Idle();
}

// One horizontal span of a fill, clipped to the target; empty spans and rows
// outside it draw nothing.
void Span(int row, int from, int to, uint8_t colour) {
  from = std::max(from, 0);
  to = std::min(to, int{TargetWidth});
  if (from >= to || row < 0 || row >= TargetHeight) return;
  FillRun(TargetPixels, uint32_t(row) * TargetWidth + uint32_t(from), uint16_t(to - from), colour);
}

// The spans of a row pair above and below the centre, tested separately.
void SpanPair(int cy, int dy, int from, int to, uint8_t colour) {
  Span(cy - dy, from, to, colour);
  Span(cy + dy, from, to, colour);
}

// A fill whose bounding box misses the target entirely draws nothing.
bool MissesTarget(int cx, int cy, int rx, int ry) {
  return cx + rx < 0 || (cx - rx >= 0 && cx - rx >= TargetWidth) || cy + ry < 0 ||
         (cy - ry >= 0 && cy - ry >= TargetHeight);
}

}  // namespace

// ---- Screen bytes ------------------------------------------------------------------

void ScreenPut(uint16_t offset, uint8_t value) { ScreenByte(offset) = value; }
uint8_t ScreenGet(uint16_t offset) { return ScreenByte(offset); }

void ScreenFill(uint16_t offset, uint16_t count, uint8_t value) {
  ForEachPlaneRun(offset, count, [value](uint8_t* plane, uint32_t, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) plane[4 * k] = value;
  });
}

void ScreenWrite(uint16_t offset, const uint8_t* source, uint16_t count) {
  if (offset % 4 == 0 && count % 4 == 0 && uint32_t{offset} + count <= kPlaneSize)
    return WriteWholeGroups(offset, source, count);
  ForEachPlaneRun(offset, count, [source](uint8_t* plane, uint32_t first, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) plane[4 * k] = source[first + 4 * k];
  });
}

void ScreenRead(uint16_t offset, uint8_t* destination, uint16_t count) {
  ForEachPlaneRun(offset, count, [destination](uint8_t* plane, uint32_t first, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) destination[first + 4 * k] = plane[4 * k];
  });
}

void StoreByte(uint8_t* pixels, uint32_t offset, uint8_t value) {
  if (pixels == kScreen)
    ScreenPut(uint16_t(offset), value);
  else
    pixels[offset] = value;
}

void FillRun(uint8_t* pixels, uint32_t offset, uint16_t count, uint8_t value) {
  if (pixels == kScreen)
    ScreenFill(uint16_t(offset), count, value);
  else
    std::memset(pixels + offset, value, count);
}

// ---- Mode and screen ------------------------------------------------------------------

void SetGraphicsMode() {
  pc::Registers regs;
  regs.set_ah(0x0F);
  VideoBios(regs);
  InitialVideoMode = regs.al();
  SetVideoMode(0x13);
}

void RestoreVideoMode() { SetVideoMode(InitialVideoMode); }

void SetVideoMode(uint8_t mode) {
  pc::Registers regs;
  regs.ax = mode;
  VideoBios(regs);
}

namespace {
void ScreenRefresh(bool off) {
  pc::Registers regs;
  regs.set_ah(0x12);
  regs.set_al(off ? 1 : 0);
  regs.set_bl(0x36);
  VideoBios(regs);
}
}  // namespace

void ScreenOff() { ScreenRefresh(true); }
void ScreenOn() { ScreenRefresh(false); }

void SetBorder(uint8_t colour) {
  pc::Registers regs;
  regs.ax = 0x1001;
  regs.set_bh(colour);
  VideoBios(regs);
}

void WaitRetrace() {
  WaitForStatus(kVerticalRetrace, true);
  WaitForStatus(kVerticalRetrace, false);
}

// ---- Palette ------------------------------------------------------------------------

void SetDAC(uint16_t first, uint16_t count, const uint8_t* palette) {
  rt::OutPort(kDacWriteIndex, uint8_t(first));
  const uint8_t* entry = palette + 3u * first;
  for (uint32_t i = 0; i < 3u * count; ++i) rt::OutPort(kDacData, entry[i]);
}

void BlackPalette() {
  static const uint8_t kBlack[256 * 3] = {};
  SetDAC(0, 256, kBlack);
}

// Every step raises each component still below its goal by one, so after 64
// steps (components are at most 63) the whole palette has arrived.
void FadeIn(const uint8_t* palette, uint16_t count) {
  const int entries = std::min(int{count} + 1, kMaxPaletteEntries);
  uint8_t goal[kMaxPaletteEntries * 3] = {};
  uint8_t current[kMaxPaletteEntries * 3] = {};
  std::memcpy(goal, palette, size_t(entries) * 3);
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 0; i < entries * 3; ++i)
      if (current[i] < goal[i]) ++current[i];
    WaitRetrace();
    SetDAC(0, std::min<uint16_t>(count, 256), current);
  }
}

// ---- Drawing target and primitives ---------------------------------------------------------

void SetTarget(uint16_t width, uint16_t height, uint8_t* pixels) {
  TargetWidth = width;
  TargetHeight = height;
  TargetPixels = pixels;
}

// Pixels outside the target are dropped, so that a point off a texture or
// the view buffer never lands in the memory beside it.
void PlotPixel(int16_t x, int16_t y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= TargetWidth || y >= TargetHeight) return;
  StoreByte(TargetPixels, uint32_t(y) * TargetWidth + uint32_t(x), colour);
}

void PutPen(int16_t x, int16_t y, uint8_t colour) {
  if (PenSize == 1) {
    PlotPixel(x, y, colour);
  } else if (PenSize == 3) {
    PlotPixel(x, y, colour);
    PlotPixel(x, int16_t(y - 1), colour);
    PlotPixel(int16_t(x - 1), y, colour);
    PlotPixel(int16_t(x + 1), y, colour);
    PlotPixel(x, int16_t(y + 1), colour);
  }
}

// Bresenham along the longer axis; the end point passed in is put last.
void PlotLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  int16_t dx = int16_t(std::abs(x2 - x1)), sx = SignOf(int16_t(x2 - x1));
  int16_t dy = int16_t(std::abs(y2 - y1)), sy = SignOf(int16_t(y2 - y1));
  int16_t major = x1, minor = y1;
  const bool steep = dx < dy;
  if (steep) {
    SwapInts(major, minor);
    SwapInts(dx, dy);
    SwapInts(sx, sy);
  }
  int e = 2 * dy - dx;
  for (int i = 1; i <= dx; ++i) {
    if (steep)
      PutPen(minor, major, colour);
    else
      PutPen(major, minor, colour);
    while (e >= 0) {
      minor = int16_t(minor + sy);
      e -= 2 * dx;
    }
    major = int16_t(major + sx);
    e += 2 * dy;
  }
  PutPen(x2, y2, colour);
}

// Midpoint circle, filled with spans of row pairs.
void FillCircle(int16_t cx, int16_t cy, int16_t r, uint8_t colour) {
  if (MissesTarget(cx, cy, r, r)) return;
  int x = 0, y = r, d = 3 - 2 * r;
  while (x <= y) {
    SpanPair(cy, x, cx - y, cx + y, colour);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      SpanPair(cy, y, cx - x, cx + x, colour);
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
}

// Midpoint ellipse in two regions: from the top and bottom rows inward, then
// from the middle row outward. The error terms grow with the cube of the
// radii, so they are kept in 64 bits. A point ellipse (both radii 0) is
// empty, as a circle of radius 0 is.
void FillEllipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, uint8_t colour) {
  if (MissesTarget(cx, cy, rx, ry) || (rx == 0 && ry == 0)) return;
  const int64_t a2 = int64_t{rx} * rx, b2 = int64_t{ry} * ry;

  int x = 0, y = ry;
  int64_t e = -a2 * ry, sy = 2 * a2 * ry, sx = 0;
  while (sy >= sx) {
    e += b2 + sx;
    if (e >= 0) {
      SpanPair(cy, y, cx - x - 1, cx + x + 1, colour);
      sy -= 2 * a2;
      e -= sy;
      --y;
    }
    sx += 2 * b2;
    ++x;
  }

  y = 0;
  x = rx;
  e = -b2 * rx;
  int64_t t = 0, w = 2 * b2 * rx;
  while (t < w) {
    SpanPair(cy, y, cx - x, cx + x, colour);
    e += a2 + t;
    t += 2 * a2;
    ++y;
    if (e >= 0) {
      --x;
      e += 2 * b2 - w;
      w -= 2 * b2;
    }
  }
}

// ---- Memory helpers -------------------------------------------------------------------

void FillBytes(uint8_t* pixels, uint16_t count, uint8_t value) { std::memset(pixels, value, count); }

void FillWords(uint16_t* words, uint16_t count, uint16_t value) { std::fill_n(words, count, value); }

void MoveBytes(const uint8_t* source, uint8_t* destination, uint16_t count) {
  std::copy_n(source, count, destination);
}

void SwapInts(int16_t& a, int16_t& b) { std::swap(a, b); }

int16_t SignOf(int16_t x) { return x < 0 ? -1 : 1; }

}  // namespace maze
