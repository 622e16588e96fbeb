// The window's picture made on the processor, for renderers that would
// otherwise scale it in software themselves at a higher cost: the frame
// enlarged crisply by whole numbers to at least the final size, then
// scaled smoothly (linear) down to it, in one pass.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vga/frame.h"

namespace pc {

class WindowScaler {
 public:
  // Writes frame scaled to w x h pixels into out (pitch in pixels).
  void Scale(const Frame& frame, int w, int h, uint32_t* out, int pitch);

 private:
  // One output coordinate: the two source pixels it lies between and the
  // second one's weight in 1/256.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  static void PlanTaps(int source, int target, std::vector<Tap>& taps);

  int source_w_ = 0, source_h_ = 0, w_ = 0, h_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> blended_row_;
};

}  // namespace pc
