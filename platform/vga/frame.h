// A picture as the monitor shows it, handed from the adapter to a front end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/registers.h"

namespace pc {

struct Frame {
  int width = 0;   // 320 in the graphics modes; the text mode's own size
  int height = 0;  // 200 in the graphics modes
  // The displayed aspect is always 4:3, whatever width and height are.
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, row by row
  uint32_t border = 0xFF000000;  // overscan colour around the picture
  Nanos time = 0;                // machine time of the retrace that showed it
  // Changes whenever the picture (pixels, size or border) may have changed
  // since the frame before: two frames in a row with the same number show
  // the same picture, so a front end need not present the second.
  uint64_t generation = 0;
};

// Receives every picture the adapter shows, on the program's thread, at the
// start of each vertical retrace. Implementations copy what they need.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void OnFrame(const Frame& frame) = 0;
};

}  // namespace pc
