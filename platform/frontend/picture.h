// Pictures for screenshots: the 4:3 enlargement of a frame and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vga/frame.h"

namespace pc {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB
};

Picture PictureOf(const Frame& frame);

// An N-times enlargement shown at 4:3: N·width columns (each pixel
// repeated), N·width·3/4 rows, each the area-weighted mean of the rows it
// covers. Integer arithmetic only, so the result is the same everywhere.
Picture EnlargeTo4x3(const Picture& picture, int n);

// Writes an 8-bit RGB PNG. The bytes depend on the picture only. Returns an
// error text, empty on success.
std::string WritePng(const std::string& path, const Picture& picture);

}  // namespace pc
