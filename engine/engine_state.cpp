#include "engine/engine_state.h"

#include "engine/shadow_table.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

// The VGA BIOS's mode-13h palette: the sixteen text colours, a grey ramp,
// nine runs of 24 hues, eight blacks.
constexpr PaletteData BuildDefaultPalette() {
  PaletteData pal{};
  int at = 0;
  auto put = [&](int r, int g, int b) {
    pal[at++] = uint8_t(r);
    pal[at++] = uint8_t(g);
    pal[at++] = uint8_t(b);
  };
  // Text colours: bit 2 red, bit 1 green, bit 0 blue at 42, bit 3 adds 21;
  // colour 6 takes half green (brown).
  for (int c = 0; c < 16; ++c) {
    int bright = (c & 8) ? 21 : 0;
    int r = ((c & 4) ? 42 : 0) + bright, g = ((c & 2) ? 42 : 0) + bright,
        b = ((c & 1) ? 42 : 0) + bright;
    if (c == 6) g = 21;
    put(r, g, b);
  }
  constexpr int kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                              28, 32, 36, 40, 45, 50, 56, 63};
  for (int level : kGreys) put(level, level, level);
  // Each run walks a circle of hues from blue: six edges on which one
  // component climbs (or falls) through the five levels while the others
  // stay at the low or high end.
  constexpr int kLevels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  struct Edge {
    int moving;  // component that changes: 0 red, 1 green, 2 blue
    bool rising;
    int start[3];  // level index of each component at the edge's start
  };
  constexpr Edge kEdges[6] = {
      {0, true, {0, 0, 4}},   // blue -> magenta
      {2, false, {4, 0, 4}},  // magenta -> red
      {1, true, {4, 0, 0}},   // red -> yellow
      {0, false, {4, 4, 0}},  // yellow -> green
      {2, true, {0, 4, 0}},   // green -> cyan
      {1, false, {0, 4, 4}},  // cyan -> blue
  };
  for (const auto& levels : kLevels) {
    for (const Edge& e : kEdges) {
      for (int step = 0; step < 4; ++step) {
        int idx[3] = {e.start[0], e.start[1], e.start[2]};
        idx[e.moving] += e.rising ? step : -step;
        put(levels[idx[0]], levels[idx[1]], levels[idx[2]]);
      }
    }
  }
  while (at < 768) put(0, 0, 0);
  return pal;
}

}  // namespace

uint8_t EngineError = 0;

std::array<int16_t, kSlotCount> SlotShape{};
std::array<int16_t, kSlotCount> SlotX{};
std::array<int16_t, kSlotCount> SlotY{};

std::array<uint16_t, kSpriteNumbers> NextSprite{};
std::array<uint16_t, kSpriteNumbers> SpriteSeg{};
std::array<pc::FarPtr, kSpriteNumbers> SpriteMem{};
std::array<uint16_t, kSpriteNumbers> SpriteMemSize{};

std::array<uint16_t, 4> PageOffset = {0, 16000, 32000, 48000};
std::array<uint16_t, 4> PageSeg = {0xA000, 0xA3E8, 0xA7D0, 0xABB8};
uint16_t DrawPage = 0;
uint16_t DrawPageSeg = 0xA000;
uint16_t TileSeg = 0xABB8;
uint16_t BackgroundSeg = 0xA7D0;

uint8_t RefreshPages = 2;
int16_t ScrollX = 0, ScrollY = 0;
uint8_t BackgroundColour = 15;
uint8_t BackgroundMode = STATIC;

int16_t WinX1 = 0, WinY1 = 0, WinX2 = 319, WinY2 = 199;
int16_t WinWidth = 320, WinHeight = 200;
int16_t WinByteX = 0, WinRowOffset = 0, WinStartOffset = 0;
uint8_t WinByteWidth = 80;
int16_t WinTailBytes = 0;
WindowCopy SavedWindow = {0, 0, 319, 199, 0, 0};

int16_t AreaLeft = 0, AreaTop = 0, AreaRight = 0, AreaBottom = 0;
int16_t TileCols = 0, TileRows = 0;
std::array<uint8_t, kTileMapSize> TileMap{};

int16_t ClipSlot = -1;
uint8_t CycleTimingOff = 0x80;
uint32_t CycleMicroseconds = 0;
MachineByte CycleElapsed;

MachineByte::operator uint8_t() const {
  // Before start-up placed it there is no interval to wait for.
  return at_.IsNull() ? 0x80 : rt::Mem().Read8(at_);
}

MachineByte& MachineByte::operator=(uint8_t value) {
  if (!at_.IsNull()) rt::Mem().Write8(at_, value);
  return *this;
}

constinit const PaletteData DefaultPalette = BuildDefaultPalette();
constinit PaletteData CurrentPalette = BuildDefaultPalette();
constinit std::array<uint8_t, 256> ShadowTable =
    ComputeShadowTable(BuildDefaultPalette(), 70);
uint8_t ShadowPercent = 70;

uint8_t SavedVideoMode = 3;
uint16_t CrtcPort = 0x3D4;
uint16_t StatusPort = 0x3DA;
bool EmsInUse = false;
uint16_t EmsHandle = 0;
uint8_t EmsStatus = 0;
pc::FarPtr BackgroundHeapMark;

}  // namespace engine
