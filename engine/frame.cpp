#include "engine/frame.h"

#include <algorithm>
#include <cstring>

#include "engine/sprite_layout.h"
#include "engine/video.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint8_t kIntervalOver = 0x80;

// ---- Sprite records -----------------------------------------------------------

using sprite_layout::BoundAt;
using sprite_layout::RecordView;

// The fields of a record the frame cycle uses, checked against the record's
// own size so that no table or plane read leaves it.
struct SpriteView {
  const uint8_t* planes[4];
  const uint8_t* row_first;  // H little-endian words
  const uint8_t* row_last;
  const uint8_t* end;  // first byte after the record
  int row_bytes, height, style;

  int RowFirst(int r) const { return BoundAt(row_first, r); }
  int RowLast(int r) const { return BoundAt(row_last, r); }
};

bool FitsIn(uint32_t offset, uint32_t length, uint32_t size) {
  return offset <= size && length <= size - offset;
}

// The record of sprite number s, or false when there is none that can be
// drawn safely (no record, an unknown draw style, a field pointing outside
// the record).
bool ViewSprite(int s, SpriteView& view) {
  if (s <= 0 || s > kMaxSprite || SpriteSeg[s] == 0) return false;
  pc::FarPtr at{0, SpriteSeg[s]};
  if (!rt::Mem().IsPlainRam(at.Linear(), sprite_layout::kHeaderSize)) return false;
  const uint8_t* bytes = rt::HostPtr(at);
  const RecordView record(bytes);
  uint32_t size = record.RecordSize();
  if (size < sprite_layout::kHeaderSize || !rt::Mem().IsPlainRam(at.Linear(), size))
    return false;
  view.row_bytes = record.RowBytes();
  view.height = record.Height();
  view.style = record.Style();
  if (view.style > sprite_layout::kLastDrawStyle) return false;
  uint32_t plane_bytes = uint32_t(view.row_bytes) * view.height;
  uint32_t table_bytes = 2u * view.height;
  uint16_t first_at = record.RowFirstAt(), last_at = record.RowLastAt();
  if (!FitsIn(first_at, table_bytes, size) ||
      !FitsIn(last_at, table_bytes, size))
    return false;
  view.end = bytes + size;
  view.row_first = bytes + first_at;
  view.row_last = bytes + last_at;
  for (uint32_t p = 0; p < sprite_layout::kPlanes; ++p) {
    uint16_t plane_at = record.PlaneOffset(p);
    if (!FitsIn(plane_at, plane_bytes, size)) return false;
    view.planes[p] = bytes + plane_at;
  }
  return true;
}

// ---- Row routines: one phase of a row span, `n` bytes in one plane -----------
//
// Transparent and opaque phases move eight bytes at a time as one word,
// blended through a byte mask, so that the short runs of a sprite row (up
// to 8 bytes for a 32-pixel sprite) take no loop and no branch per pixel.
// A word may reach past the phase's bytes: it is read only where the
// record still has the bytes (`from_end`), and bytes past the phase are
// written back unchanged.

uint64_t Load8(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

void Store8(uint8_t* at, uint64_t value) { std::memcpy(at, &value, 8); }

// FFh in every byte of `source` that is not 0.
uint64_t NonZeroBytes(uint64_t source) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  uint64_t high = (((source & kLow7) + kLow7) | source) & ~kLow7;
  return (high << 1) - (high >> 7);  // 80h -> FFh in every byte
}

// FFh in the first n bytes (n 1..8).
uint64_t FirstBytes(int n) { return ~0ULL >> (64 - 8 * n); }

template <int kStyle>
uint64_t BlendWord(uint64_t d, uint64_t s, uint64_t keep) {
  uint64_t take = kStyle == Transparent ? NonZeroBytes(s) & keep
                                                        : keep;
  return (d & ~take) | (s & take);
}

template <int kStyle>
void PixelRule(uint8_t& d, uint8_t s) {
  switch (kStyle) {
    case Transparent: d = s != 0 ? s : d; break;
    case Opaque: d = s; break;
    case ShadowBox: d = ShadowTable[d]; break;
    case ShadowShape: d = s != 0 ? ShadowTable[d] : d; break;
  }
}

template <int kStyle>
void DrawPhase(uint8_t* to, const uint8_t* from, int n,
               const uint8_t* from_end) {
  constexpr bool kWords = kStyle == Transparent || kStyle == Opaque;
  if constexpr (kWords) {
    if (from + n + 7 <= from_end) {
      for (; n > 8; n -= 8, to += 8, from += 8)
        Store8(to, BlendWord<kStyle>(Load8(to), Load8(from), ~0ULL));
      Store8(to, BlendWord<kStyle>(Load8(to), Load8(from), FirstBytes(n)));
      return;
    }
  }
  for (int i = 0; i < n; ++i) PixelRule<kStyle>(to[i], from[i]);
}

// ---- Drawing one sprite ---------------------------------------------------------

struct PageTarget {
  uint8_t* planes[4];
};

// A row span: pixels c0..c1 of sprite row r.
struct Span {
  int r, c0, c1;
};

// Phase k of a row span of the sprite at (sx, sy): every fourth pixel from
// c0 + k, all in one sprite plane block and one screen plane, at
// consecutive bytes.
template <int kStyle>
void DrawSpanPhase(const SpriteView& v, const PageTarget& page, int sx, int sy,
                   const Span& span, int k) {
  int n = (span.c1 - span.c0 + 4 - k) >> 2;
  if (n <= 0) return;
  int c = span.c0 + k, x = sx + c;
  const uint8_t* from = v.planes[c & 3] + span.r * v.row_bytes + (c >> 2);
  uint8_t* to = page.planes[x & 3] + PlaneByte(x, sy + span.r);
  DrawPhase<kStyle>(to, from, n, v.end);
}

// Each row span is drawn in its four phases. The spans of a band of rows
// are found first; then the phases run in the outer loop, so that
// consecutive stores go to rows 80 bytes apart rather than to the same
// offset of the next plane (the planes lie 64 KiB apart, and a load right
// behind a store at the same offset modulo 4 KiB stalls the processor).
// The record's fields and the plane pointers are copied into locals: the
// byte stores into the page could otherwise alias them, and the compiler
// would load them again after every store.
template <int kStyle>
void DrawSprite(const SpriteView& sprite, const PageTarget& target, int sx,
                int sy, const ScreenRect& clip) {
  const SpriteView v = sprite;
  const PageTarget page = target;
  int width = 4 * v.row_bytes;
  if (sx > clip.x2 || sx + width < clip.x1) return;
  int first = std::max(0, clip.y1 - sy);
  if (first >= v.height || clip.y2 - sy < 0) return;
  int last = std::min(v.height - 1, clip.y2 - sy);
  // The span is also held inside the sprite, whatever its tables say.
  int left_limit = std::max(clip.x1 - sx, 0);
  int right_limit = std::min(clip.x2 - sx, width - 1);
  constexpr int kBand = 64;
  Span spans[kBand];
  for (int band_last = last; band_last >= first; band_last -= kBand) {
    int count = 0;
    for (int r = band_last; r >= first && r > band_last - kBand; --r) {
      int left = v.RowFirst(r), right = v.RowLast(r);
      if (sx + left > clip.x2) continue;
      int c0 = std::max(left, left_limit), c1 = std::min(right, right_limit);
      if (c1 >= c0) spans[count++] = {r, c0, c1};
    }
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < count; ++i)
        DrawSpanPhase<kStyle>(v, page, sx, sy, spans[i], k);
  }
}

// The draw style's routine is chosen once per sprite.
void DrawSpriteInStyle(const SpriteView& v, const PageTarget& page, int sx,
                       int sy, const ScreenRect& clip) {
  switch (v.style) {
    case Transparent: return DrawSprite<Transparent>(v, page, sx, sy, clip);
    case Opaque: return DrawSprite<Opaque>(v, page, sx, sy, clip);
    case ShadowBox: return DrawSprite<ShadowBox>(v, page, sx, sy, clip);
    case ShadowShape: return DrawSprite<ShadowShape>(v, page, sx, sy, clip);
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
void DrawSlot(int slot, const PageTarget& page) {
  int shown = SlotShape[slot];
  if (shown < 0 || shown > kMaxSprite) return;
  int s = NextSprite[shown];
  SlotShape[slot] = int16_t(s);
  SpriteView view;
  if (!ViewSprite(s, view)) return;
  int sx = int16_t(SlotX[slot] - ScrollX), sy = int16_t(SlotY[slot] - ScrollY);
  DrawSpriteInStyle(view, page, sx, sy, ClippedWindow());
}

void DrawSlots() {
  PageTarget page;
  for (int p = 0; p < 4; ++p) page.planes[p] = PagePlane(DrawPage, p);
  for (int slot = kSlotCount - 1; slot >= 0; --slot) {
    if (slot == ClipSlot) ClipToWholeScreen();
    DrawSlot(slot, page);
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
