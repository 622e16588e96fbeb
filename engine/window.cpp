#include "engine/window.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/ems.h"
#include "engine/video.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr int kTileBytes = 64;  // one tile in one plane

int16_t Wrap16(int value) { return int16_t(uint16_t(value)); }

// Copies the page bytes of rows [y0, y1) and byte columns [b0, b1) from
// the background buffer into page DrawPage, plane by plane.
void CopyFromBackground(int y0, int y1, int b0, int b1) {
  if (y1 <= y0 || b1 <= b0) return;
  for (int p = 0; p < 4; ++p) {
    const uint8_t* from = BackgroundPlane(p);
    uint8_t* to = PagePlane(DrawPage, p);
    if (b0 == 0 && b1 == kPageRowBytes) {
      int at = y0 * kPageRowBytes;
      std::memcpy(to + at, from + at, (y1 - y0) * kPageRowBytes);
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      int at = y * kPageRowBytes + b0;
      std::memcpy(to + at, from + at, b1 - b0);
    }
  }
}

void CopyWholeBackground() { CopyFromBackground(0, 200, 0, kPageRowBytes); }

bool WindowIsWholeScreen() {
  return WinStartOffset == 0 && WinHeight == 200 && WinByteWidth == kPageRowBytes;
}

// Every page byte outside the window: the rows above and below it and the
// bytes left and right of it in its rows.
void CopyBorder() {
  ScreenRect w = ClippedWindow();
  if (w.Empty()) return CopyWholeBackground();
  int b0 = w.x1 / 4, b1 = w.x2 / 4 + 1;
  CopyFromBackground(0, w.y1, 0, kPageRowBytes);
  CopyFromBackground(w.y1, w.y2 + 1, 0, b0);
  CopyFromBackground(w.y1, w.y2 + 1, b1, kPageRowBytes);
  CopyFromBackground(w.y2 + 1, 200, 0, kPageRowBytes);
}

void RestoreStatic() {
  MapBackground();
  if (RefreshPages > 0) {
    CopyWholeBackground();
    --RefreshPages;
    return;
  }
  ScreenRect w = ClippedWindow();
  if (!w.Empty()) CopyFromBackground(w.y1, w.y2 + 1, w.x1 / 4, w.x2 / 4 + 1);
}

// TileMap entry of tile cell (c, r), or -1 outside the area (or beyond
// the map, should a rejected area hold more cells than the map).
int CellIndex(int c, int r) {
  if (c < 0 || c >= TileCols || r < 0 || r >= TileRows) return -1;
  int index = 1 + r * TileCols + c;
  return index <= kMaxTileCells ? index : -1;
}

// Tile number shown at tile cell (c, r): OuterTile outside the area.
uint8_t TileAt(int c, int r) {
  int index = CellIndex(c, r);
  return TileMap[index < 0 ? 0 : index];
}

// The tile numbers of one tile row, looked up once for all the lines and
// planes of the window that show it: entry i is the tile of column
// first_column + i.
struct TileRowNumbers {
  int first_column = 0;
  uint8_t tiles[kPageRowBytes / 4 + 2] = {};

  void Fill(int r, int first, int last) {
    first_column = first;
    for (int c = first; c <= last; ++c) tiles[c - first] = TileAt(c, r);
  }
  uint8_t At(int c) const { return tiles[c - first_column]; }
};

// One window row of one plane of the page: `count` bytes from `to`, the
// first showing virtual column vx (the next ones vx + 4, vx + 8, ...), tile
// line v of the tile row in `row`. All of them come from one source plane
// of the tile page; each tile gives a run of 4 bytes (the first and last
// may be cut).
void DrawTileRow(uint8_t* to, int vx, int count, int v, const TileRowNumbers& row,
                 const uint8_t* const tile_planes[4]) {
  const uint8_t* source = tile_planes[vx & 3] + 4 * v;
  int c = vx >> 4;  // arithmetic shift: rounds toward minus infinity
  int skip = (vx & 15) >> 2;
  int n = std::min(4 - skip, count);
  std::memcpy(to, source + row.At(c) * kTileBytes + skip, n);
  for (to += n, count -= n, ++c; count >= 4; to += 4, count -= 4, ++c)
    std::memcpy(to, source + row.At(c) * kTileBytes, 4);
  if (count > 0) std::memcpy(to, source + row.At(c) * kTileBytes, count);
}

void DrawTiles() {
  ScreenRect w = ClippedWindow();
  if (w.Empty()) return;
  const uint8_t* tile_planes[4];
  for (int p = 0; p < 4; ++p) tile_planes[p] = PagePlane(3, p);
  int bytes = w.x2 / 4 - w.x1 / 4 + 1;
  int vx_left = w.x1 + ScrollX - AreaLeft;
  int first_column = vx_left >> 4, last_column = (vx_left + 4 * bytes - 1) >> 4;
  TileRowNumbers row;
  int row_filled = INT_MIN;
  for (int y = w.y1; y <= w.y2; ++y) {
    int vy = y + ScrollY - AreaTop;
    int r = vy >> 4, v = vy & 15;
    if (r != row_filled) {
      row.Fill(r, first_column, last_column);
      row_filled = r;
    }
    for (int p = 0; p < 4; ++p) {
      uint8_t* to = PagePlane(DrawPage, p) + PlaneByte(w.x1, y);
      DrawTileRow(to, vx_left + p, bytes, v, row, tile_planes);
    }
  }
}

void RestoreScrolling() {
  if (RefreshPages > 0 && !WindowIsWholeScreen()) {
    CopyBorder();
    --RefreshPages;
  }
  DrawTiles();
}

}  // namespace

uint8_t* BackgroundBytes() {
  return rt::HostPtr(pc::FarPtr{0, BackgroundSeg});
}

uint8_t* BackgroundPlane(int plane) { return BackgroundBytes() + plane * kPageBytes; }

void DeriveWindowValues() {
  WinByteX = Wrap16(uint16_t(WinX1) >> 2);
  WinStartOffset = Wrap16(WinRowOffset + WinByteX);
  WinWidth = Wrap16(WinX2 - WinX1 + 1);
  WinHeight = Wrap16(WinY2 - WinY1 + 1);
  WinByteWidth = uint8_t(WinWidth / 4);
}

void SetAnimationWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  WinX1 = Wrap16(x1 & 0xFFFC);
  WinByteX = Wrap16(uint16_t(WinX1) >> 2);
  WinY1 = y1;
  WinRowOffset = Wrap16(kPageRowBytes * y1);
  WinStartOffset = Wrap16(WinRowOffset + WinByteX);
  WinWidth = Wrap16((x2 - WinX1 + 1) & 0xFFFC);
  WinHeight = Wrap16(y2 - y1 + 1);
  WinX2 = Wrap16(WinX1 + WinWidth - 1);
  WinY2 = Wrap16(y1 + WinHeight - 1);
  WinByteWidth = uint8_t(WinWidth / 4);
  WinTailBytes = Wrap16((199 - WinY2) * kPageRowBytes + (319 - WinX2) / 4);
  if (x1 < 0 || y1 < 0 || WinWidth < 32 || WinHeight < 32 || WinX2 > 319 ||
      WinY2 > 199)
    EngineError = 11;
  SavedWindow = {WinX1, WinY1, WinX2, WinY2, WinTailBytes, WinRowOffset};
}

void SetBackgroundMode(uint8_t mode) {
  if (mode != STATIC && mode != SCROLLING) {
    EngineError = 13;
    return;
  }
  BackgroundMode = mode;
}

void SetScrollArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  AreaLeft = Wrap16(x1 & 0xFFF0);
  AreaRight = Wrap16(x2 | 0x000F);
  AreaTop = Wrap16(y1 & 0xFFF0);
  AreaBottom = Wrap16(y2 | 0x000F);
  TileCols = Wrap16(uint16_t(AreaRight - AreaLeft + 1) >> 4);
  TileRows = Wrap16(uint16_t(AreaBottom - AreaTop + 1) >> 4);
  if (TileCols == 0 && TileRows == 0)
    EngineError = 11;
  else if (int32_t{TileCols} * TileRows > kMaxTileCells)
    EngineError = 12;
}

void PutTile(int16_t x, int16_t y, uint8_t tile) {
  int index = CellIndex(Wrap16(x - AreaLeft) >> 4, Wrap16(y - AreaTop) >> 4);
  if (index < 0) {
    EngineError = 11;
    return;
  }
  TileMap[index] = tile;
}

void TileBackground(uint8_t first, int16_t pattern_width,
                    int16_t pattern_height) {
  if (pattern_width <= 0 || pattern_height <= 0) {
    EngineError = 11;
    return;
  }
  // Cells in map order; a rejected area larger than the map ends early.
  for (int r = 0; r < TileRows; ++r) {
    for (int c = 0; c < TileCols; ++c) {
      int index = CellIndex(c, r);
      if (index < 0) return;
      TileMap[index] = uint8_t(first + pattern_width * (r % pattern_height) +
                               c % pattern_width);
    }
  }
}

void SetOuterTile(uint8_t tile) { TileMap[0] = tile; }

void FillBackground(uint8_t colour) {
  MapBackground();
  std::memset(BackgroundBytes(), colour, kBackgroundBytes);
}

void RestoreBackground() {
  if (BackgroundMode == SCROLLING)
    RestoreScrolling();
  else
    RestoreStatic();
}

}  // namespace engine
