// Sprite and tile libraries: sprite records (tools/common/sprite_record.h)
// back to back, each record plain or in its own compressed member.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/huc/huc_reader.h"

namespace formats {

using sprite_record::PixelGrid;

// A record read back from a library.
struct SpriteInfo {
  uint32_t record_size = 0;
  uint32_t row_bytes = 0;
  uint32_t height = 0;
  uint8_t draw_style = 0;
  PixelGrid pixels;  // 4 * row_bytes wide: the padding columns are 0
  // Rows and columns whose bound tables disagree with the pixels (a
  // damaged or hand-made record); empty for records built by our tools.
  std::vector<std::string> table_mismatches;
};

// Tiles are 16x16; a tile library's records are multiples of 16 in size.
constexpr uint32_t kTileSize = 16;
// Throws std::invalid_argument naming the picture when it is no tile sheet.
void CheckTileSize(const PixelGrid& grid, const std::string& name);

// The library file: every record plain, or each one in a member compressed
// where that makes it smaller.
std::vector<uint8_t> BuildLibrary(std::span<const std::vector<uint8_t>> records, bool compress);

// Records of library data as the loaders see it (already decoded). Throws
// std::invalid_argument naming the record on a missing signature, a size
// outside 50..65506 or tables and planes that reach past the record.
std::vector<SpriteInfo> ParseLibrary(std::span<const uint8_t> data);

// A library file read as the loaders walk it (member hand-over after each
// record). Throws std::invalid_argument naming the file when a member or a
// record is damaged or cut short by the end of the file.
struct LibraryFile {
  size_t file_size = 0;
  std::vector<huc::MemberInfo> members;
  std::vector<SpriteInfo> sprites;
};
LibraryFile ReadLibraryFile(const std::string& path);

}  // namespace formats
