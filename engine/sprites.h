// Sprite and tile libraries: files of sprite records back to back (each
// record may sit in its own plain or compressed member). LoadSprites puts
// each record under a sprite number; LoadTiles cuts each record into 16x16
// tiles in the tile page (page 3). Failures set EngineError:
//   1 not enough heap, 2 I/O error, 3 first number 0 or above 1000, or more
//   records than numbers up to 1000, 4 (LoadSprites) / 9 (LoadTiles) a
//   record without the signature or that cannot be held: RecordSize below
//   50 or above 65506, a table or plane block reaching past its end, and for
//   tiles a width or height that is not a multiple of 16, 10 a tile number
//   above 255, 14 FreeSprite with a number 0 or above 1000.
// Everything loaded before a failing record stays loaded and is counted.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Loads every record of the library under first, first + 1, ...; returns
// how many were loaded.
uint16_t LoadSprites(std::string_view name, uint16_t first);
// Cuts every record into tiles numbered from first_tile on, row by row
// from the top left; returns how many tiles were stored.
uint16_t LoadTiles(std::string_view name, uint8_t first_tile);
// Releases the record held under sprite number n (nothing when empty).
void FreeSprite(uint16_t n);

// For the units that make records: a heap block for a record of `size`
// bytes under sprite number n (1..1000), in place of the one it held. The
// result is the record's segment, the block's first paragraph boundary, or
// 0 (error 1) when the heap cannot supply the block. SpriteSeg[n] is left
// for the caller to set once the record is written.
uint16_t HoldRecordBlock(uint16_t n, uint32_t size);

}  // namespace engine
