// Pictures for screenshots and the window: the 4:3 enlargement of a frame,
// PNG files, and where the picture goes in a window.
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

// Where a picture goes in a drawing area of area_w x area_h pixels: the
// largest 4:3 rectangle that fits, centred. With `integer_only`, a whole
// multiple of the frame's width and 3/4 of that high (960x720 for 320
// columns at three times), the largest that fits; an area smaller than
// one such picture gets the 4:3 fit.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Placement&) const = default;
};
Placement PlacePicture(int frame_w, int area_w, int area_h, bool integer_only);

// Writes an 8-bit RGB PNG. The bytes depend on the picture only. Returns an
// error text, empty on success.
std::string WritePng(const std::string& path, const Picture& picture);

}  // namespace pc
