// The sprite engine's state: every table and variable the engine's units and
// the programs share. One instance per program (module level, no handles);
// programs read and write the slot tables, the scroll position,
// RefreshPages and EngineError directly.
//
// Addresses of memory the engine hands to the machine (sprite records, the
// background buffer, the pages) are machine addresses: paragraphs (segments)
// or far pointers into the emulated 1 MiB space. Records and the buffer live
// in the program's heap (or the EMS page frame) and are reached through
// rt::HostPtr; the video pages through the adapter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/sprite_layout.h"
#include "platform/machine/registers.h"

namespace engine {

// ---- Shared types ---------------------------------------------------------

// Length-prefixed text: one length byte and up to 255 characters.
struct Str255 {
  uint8_t length = 0;
  char chars[255] = {};

  Str255() = default;
  Str255(std::string_view text) {  // NOLINT: converts like a string literal
    length = uint8_t(text.size() > 255 ? 255 : text.size());
    for (uint8_t i = 0; i < length; ++i) chars[i] = text[i];
  }
  Str255(const char* text) : Str255(std::string_view(text)) {}
  std::string_view view() const { return {chars, length}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return length == 0; }
  friend bool operator==(const Str255& a, const Str255& b) {
    return a.view() == b.view();
  }
};

// 256 colours of red, green, blue, each 0..63 as the DAC takes them.
using PaletteData = std::array<uint8_t, 768>;

// ---- Sizes and fixed values -------------------------------------------------

constexpr int kSlotCount = 500;           // slots 0..499
constexpr int kSpriteNumbers = 1001;      // sprite numbers 0..1000 (0 unused)
constexpr int kMaxSprite = 1000;
constexpr int kTileMapSize = 10001;       // OuterTile + at most 10000 cells
constexpr int kMaxTileCells = 10000;
constexpr uint16_t kPageBytes = 16000;    // one page in one plane
constexpr uint16_t kVideoSegment = 0xA000;
// A page, the background buffer's too, lies in four planes: pixel (x, y)
// is byte PlaneByte(x, y) of plane x mod 4.
constexpr int kPageRowBytes = 80;
constexpr int PlaneByte(int x, int y) { return kPageRowBytes * y + (x >> 2); }
// The background buffer: plane p is the block of kPageBytes from
// p * kPageBytes.
constexpr uint16_t kBackgroundBytes = 4 * kPageBytes;
constexpr uint16_t kBackgroundBlock = kBackgroundBytes + 15;  // spare bytes to align

// Background modes.
constexpr uint8_t STATIC = 0;
constexpr uint8_t SCROLLING = 1;

// Draw styles of a sprite record (engine/sprite_layout.h).
constexpr uint8_t Transparent = sprite_layout::kTransparent;
constexpr uint8_t Opaque = sprite_layout::kOpaque;
constexpr uint8_t ShadowBox = sprite_layout::kShadowBox;
constexpr uint8_t ShadowShape = sprite_layout::kShadowShape;

// ---- Errors -------------------------------------------------------------------

// The engine's one error byte (codes 0..19, see ErrorText). Operations set
// it when they fail and never clear it; only start-up sets it back to 0.
extern uint8_t EngineError;

// ---- Slot tables (indexed by slot 0..499) ---------------------------------------

extern std::array<int16_t, kSlotCount> SlotShape;  // sprite number, 0 = empty
extern std::array<int16_t, kSlotCount> SlotX;      // virtual x of top-left
extern std::array<int16_t, kSlotCount> SlotY;      // virtual y of top-left

// ---- Sprite tables (indexed by sprite number 0..1000) ------------------------------

extern std::array<uint16_t, kSpriteNumbers> NextSprite;  // successor number
extern std::array<uint16_t, kSpriteNumbers> SpriteSeg;   // record paragraph, 0 = none
extern std::array<pc::FarPtr, kSpriteNumbers> SpriteMem;  // block as allocated
extern std::array<uint16_t, kSpriteNumbers> SpriteMemSize;  // RecordSize + 15

// ---- Pages ------------------------------------------------------------------------

// Page 0 and 1: display pages; 2: the background buffer (after start-up);
// 3: the tile buffer.
extern std::array<uint16_t, 4> PageOffset;  // bytes into each plane
extern std::array<uint16_t, 4> PageSeg;     // base paragraph of each page
extern uint16_t DrawPage;                   // the hidden page being drawn, 0 or 1
extern uint16_t DrawPageSeg;                // PageSeg[DrawPage]
extern uint16_t TileSeg;                    // PageSeg[3]
extern uint16_t BackgroundSeg;              // aligned base of the background buffer

// Frames still to rebuild the whole hidden page (STATIC) or the border
// around the window (SCROLLING) from the background buffer.
extern uint8_t RefreshPages;
extern int16_t ScrollX, ScrollY;  // virtual minus screen coordinate
extern uint8_t BackgroundColour;  // colour of the line operations
extern uint8_t BackgroundMode;    // STATIC or SCROLLING

// ---- Animation window (screen coordinates) ---------------------------------------

extern int16_t WinX1, WinY1, WinX2, WinY2;  // WinX1 % 4 == 0, WinX2 % 4 == 3
extern int16_t WinWidth, WinHeight;
extern int16_t WinByteX;        // WinX1 div 4
extern int16_t WinRowOffset;    // 80 * WinY1
extern int16_t WinStartOffset;  // WinRowOffset + WinByteX
extern uint8_t WinByteWidth;    // WinWidth div 4
extern int16_t WinTailBytes;    // page bytes after the window's last byte

// The window as SetAnimationWindow set it; the frame cycle restores it after
// drawing the slots clipped to the whole screen.
struct WindowCopy {
  int16_t x1, y1, x2, y2, tail_bytes, row_offset;
};
extern WindowCopy SavedWindow;

// ---- Tiled area and tile map (virtual coordinates) -----------------------------------

extern int16_t AreaLeft, AreaTop, AreaRight, AreaBottom;
extern int16_t TileCols, TileRows;
// Entry 0: OuterTile; cell (c, r): entry 1 + r * TileCols + c.
extern std::array<uint8_t, kTileMapSize> TileMap;

// ---- Frame cycle ------------------------------------------------------------------------

// Slots ClipSlot down to 0 are clipped to the whole screen; below 0: none.
extern int16_t ClipSlot;
extern uint8_t CycleTimingOff;       // 0 = pacing on, 80h = off
extern uint32_t CycleMicroseconds;   // the pacing interval

// A byte of machine memory seen as a variable: the BIOS event wait sets bit
// 7 of CycleElapsed from interrupt level, so it must live where the machine
// can write it (a small block of the program's heap, taken at start-up).
class MachineByte {
 public:
  void Place(pc::FarPtr at) { at_ = at; }
  pc::FarPtr address() const { return at_; }
  operator uint8_t() const;
  MachineByte& operator=(uint8_t value);

 private:
  pc::FarPtr at_;
};
extern MachineByte CycleElapsed;  // bit 7 set: the interval has run out

// ---- Colours ---------------------------------------------------------------------------

extern PaletteData CurrentPalette;        // the palette in force
extern const PaletteData DefaultPalette;  // the VGA BIOS mode-13h palette
extern std::array<uint8_t, 256> ShadowTable;  // colour -> its shadow
extern uint8_t ShadowPercent;             // level ShadowTable was built for

// ---- Adapter and expanded memory ---------------------------------------------------------

extern uint8_t SavedVideoMode;  // BIOS mode at start-up, restored at the end
extern uint16_t CrtcPort;       // 3D4h or 3B4h
extern uint16_t StatusPort;     // CrtcPort + 6: input status 1
extern bool EmsInUse;           // the background buffer lives in EMS
extern uint16_t EmsHandle;      // handle of its four pages
extern uint8_t EmsStatus;       // AH of the last EMS call, 0 = success

// Heap mark taken at the background buffer (main-memory mode): releasing
// it gives back the buffer and every block obtained after start-up.
extern pc::FarPtr BackgroundHeapMark;

}  // namespace engine
