#include "engine/frame.h"

#include <algorithm>
#include <cstring>

#include "engine/sprite_facts.h"
#include "engine/video.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint8_t kIntervalOver = 0x80;

// ---- Row routines: the drawn bytes of rows in one plane ------------------------
//
// The masks say which bytes are drawn, so the transparent and opaque styles
// move eight bytes at a time as one word, blended through the mask, with no
// per-pixel test. Words may reach up to 7 bytes past the last drawn byte:
// the sprite's buffers have the bytes, and the page's bytes there are
// written back unchanged.

uint64_t Load8(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

void Store8(uint8_t* at, uint64_t value) { std::memcpy(at, &value, 8); }

// FFh in the first n bytes (n 1..8).
uint64_t FirstBytes(int n) { return ~0ULL >> (64 - 8 * n); }

void BlendWord(uint8_t* to, const uint8_t* pixels, uint64_t mask) {
  Store8(to, (Load8(to) & ~mask) | (Load8(pixels) & mask));
}

// `rows` rows of n bytes each; the page's rows lie 80 bytes apart, the
// sprite's `stride` bytes. Rows of up to eight bytes (sprites up to 32
// pixels wide) take one word each.
void BlendRows(uint8_t* to, const uint8_t* pixels, const uint8_t* mask, int stride, int rows,
               int n) {
  const int words = (n - 1) >> 3;  // whole words before the last one
  const uint64_t last = FirstBytes(n - 8 * words);
  const size_t end = size_t(rows) * stride;
  if (words == 0) {
    for (size_t at = 0; at != end; at += stride, to += kPageRowBytes)
      BlendWord(to, pixels + at, Load8(mask + at) & last);
    return;
  }
  for (size_t at = 0; at != end; at += stride, to += kPageRowBytes) {
    for (int w = 0; w < 8 * words; w += 8) BlendWord(to + w, pixels + at + w, Load8(mask + at + w));
    BlendWord(to + 8 * words, pixels + at + 8 * words, Load8(mask + at + 8 * words) & last);
  }
}

// The shadow styles darken the page's bytes under the mask.
void ShadeRows(uint8_t* to, const uint8_t* mask, int stride, int rows, int n) {
  for (; rows > 0; --rows, to += kPageRowBytes, mask += stride)
    for (int i = 0; i < n; ++i)
      if (mask[i] != 0) to[i] = ShadowTable[to[i]];
}

// ---- Drawing one sprite ---------------------------------------------------------

struct PageTarget {
  uint8_t* planes[4];
};

// Plane block p holds the sprite's pixels 4b + p; at (sx, sy) byte b of a
// row lands at screen x = sx + p + 4b, all of the block in one screen plane
// at consecutive bytes. Each block is drawn over its rows in turn, so that
// consecutive stores go to rows 80 bytes apart rather than to the same
// offset of the next plane (the planes lie 64 KiB apart, and a load right
// behind a store at the same offset modulo 4 KiB stalls the processor).
void DrawSprite(const SpriteFacts& f, const PageTarget& page, int sx, int sy,
                const ScreenRect& clip) {
  for (int p = 0; p < 4; ++p) {
    const PlaneFacts& plane = f.planes[p];
    const int origin = sx + p;
    const int b0 = std::max(plane.first_byte, (clip.x1 - origin + 3) >> 2);
    const int b1 = std::min(plane.last_byte, (clip.x2 - origin) >> 2);
    const int r0 = std::max(plane.first_row, clip.y1 - sy);
    const int r1 = std::min(plane.last_row, clip.y2 - sy);
    if (b0 > b1 || r0 > r1) continue;
    const int x = origin + 4 * b0;
    uint8_t* to = page.planes[x & 3] + PlaneByte(x, sy + r0);
    const size_t at = size_t(r0) * f.row_bytes + b0;
    if (f.style == Transparent || f.style == Opaque) {
      BlendRows(to, plane.pixels + at, plane.mask + at, f.row_bytes, r1 - r0 + 1, b1 - b0 + 1);
    } else {
      ShadeRows(to, plane.mask + at, f.row_bytes, r1 - r0 + 1, b1 - b0 + 1);
    }
  }
}

// ---- The frame ----------------------------------------------------------------

void ClipToWholeScreen() {
  WinX1 = WinY1 = 0;
  WinX2 = 319;
  WinY2 = 199;
  WinWidth = 320;
  WinHeight = 200;
  WinByteX = WinRowOffset = WinStartOffset = WinTailBytes = 0;
  WinByteWidth = 80;
}

void PutWindowBack() {
  WinX1 = SavedWindow.x1;
  WinY1 = SavedWindow.y1;
  WinX2 = SavedWindow.x2;
  WinY2 = SavedWindow.y2;
  WinTailBytes = SavedWindow.tail_bytes;
  WinRowOffset = SavedWindow.row_offset;
  DeriveWindowValues();
}

// Advances one slot along NextSprite and draws it. Slot contents outside
// the sprite numbers are left alone.
void DrawSlot(int slot, const PageTarget& page, const ScreenRect& clip) {
  int shown = SlotShape[slot];
  if (shown < 0 || shown > kMaxSprite) return;
  int s = NextSprite[shown];
  SlotShape[slot] = int16_t(s);
  const SpriteFacts* facts = FactsOf(s);
  if (facts == nullptr) return;
  int sx = int16_t(SlotX[slot] - ScrollX), sy = int16_t(SlotY[slot] - ScrollY);
  DrawSprite(*facts, page, sx, sy, clip);
}

void DrawSlots() {
  PageTarget page;
  for (int p = 0; p < 4; ++p) page.planes[p] = PagePlane(DrawPage, p);
  BeginDrawingPass();
  ScreenRect clip = ClippedWindow();
  for (int slot = kSlotCount - 1; slot >= 0; --slot) {
    if (slot == ClipSlot) {
      ClipToWholeScreen();
      clip = ClippedWindow();
    }
    DrawSlot(slot, page, clip);
  }
}

// Shows the page just drawn at the end of a blanking interval and turns
// to the other one. The display takes a new start address only when the
// next vertical retrace begins; until then the old page is still on view,
// so the flip waits for that retrace before the next frame may draw into
// it. That keeps every shown picture whole and caps the frame rate at the
// display's.
void FlipPages() {
  rt::DisableInterrupts();
  WaitForStatus(0x01, true);
  WaitForStatus(0x01, false);
  WriteStartAddress(PageOffset[DrawPage & 3]);
  rt::EnableInterrupts();
  WaitForStatus(0x08, true);
  DrawPage = 1 - (DrawPage & 1);
  DrawPageSeg = PageSeg[DrawPage];
}

// The BIOS event wait sets bit 7 of CycleElapsed when the interval has run
// out; a refused request counts as an interval already over.
void StartInterval() {
  CycleElapsed = 0;
  pc::Registers regs;
  regs.ax = 0x8300;
  regs.cx = uint16_t(CycleMicroseconds >> 16);
  regs.dx = uint16_t(CycleMicroseconds & 0xFFFF);
  regs.es = CycleElapsed.address().segment;
  regs.bx = CycleElapsed.address().offset;
  rt::Intr(0x15, regs);
  if (regs.carry()) CycleElapsed = kIntervalOver;
}

void Pace() {
  while (!(CycleElapsed & kIntervalOver)) rt::Idle();
  if (CycleTimingOff == 0) StartInterval();
}

}  // namespace

void RenderFrame() {
  if (PlanesAvailable()) {
    RestoreBackground();
    DrawSlots();
  }
  PutWindowBack();
  FlipPages();
  Pace();
}

void SetCycleTime(uint16_t ms) {
  CycleElapsed = kIntervalOver;
  CycleMicroseconds = uint32_t{ms} * 1000;
  bool timer_offered = rt::PeekB(0xF000, 0xFFFE) == 0xFC;
  CycleTimingOff = (ms != 0 && timer_offered) ? 0 : 0x80;
}

void SetClipSlot(int16_t slot) { ClipSlot = slot > 499 ? -1 : slot; }

void SetSpriteCycle(uint16_t first, uint16_t count) {
  if (first == 0 || uint16_t(first + count - 1) > kMaxSprite) {
    EngineError = 14;
    return;
  }
  // The 16-bit test lets an empty or wrapping ring through: it links nothing.
  uint32_t last = uint32_t{first} + count - 1;
  if (count == 0 || last > kMaxSprite) return;
  for (uint32_t i = first; i < last; ++i) NextSprite[i] = uint16_t(i + 1);
  NextSprite[last] = first;
}

}  // namespace engine
