// Helpers of the engine's tests: sprite records from pixel grids placed
// under sprite numbers, tiles drawn into the tile page, and pixel access to
// pages and the background buffer.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/engine_state.h"
#include "tools/common/sprite_record.h"

namespace engine_test {

using sprite_record::PixelGrid;

// Builds the record of `grid` and puts it in a heap block under sprite
// number n, 16-byte aligned, as the loaders do.
void PlaceSprite(int n, const PixelGrid& grid,
                 uint8_t style = sprite_record::kTransparent);
// Places raw record bytes under sprite number n (for damaged records).
void PlaceRecord(int n, const std::vector<uint8_t>& record);

// Pixel (x, y) of video page 0, 1 or 3.
uint8_t PagePixel(int page, int x, int y);
void SetPagePixel(int page, int x, int y, uint8_t colour);
// Pixel (x, y) of the background buffer.
uint8_t BackgroundPixel(int x, int y);
void SetBackgroundPixel(int x, int y, uint8_t colour);
// Fills the background buffer with colour(x, y), or a page likewise.
void PaintBackground(const std::function<uint8_t(int, int)>& colour);
void PaintPage(int page, const std::function<uint8_t(int, int)>& colour);
// Tile t of the tile page gets colour(u, v) for its 16x16 pixels.
void PaintTile(int t, const std::function<uint8_t(int, int)>& colour);
uint8_t TilePixel(int t, int u, int v);

}  // namespace engine_test
