// From painted colours to colour numbers of a palette, by ordered
// dithering: each colour is matched by the best mix of two palette colours
// and a 4 x 4 threshold pattern picks between them, pixel by pixel. The
// pattern repeats every 4 pixels, so a picture whose colours tile still
// tiles after dithering.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "tools/common/sprite_record.h"
#include "tools/formats/palette.h"
#include "tools/mazeart/canvas.h"

namespace mazeart {

class Ditherer {
 public:
  // Mixes only colours first..last of `palette` (6-bit components).
  Ditherer(const formats::Palette& palette, int first, int last);
  uint8_t Pick(Colour colour, int x, int y);

 private:
  struct Pair {
    uint8_t first, second;
    uint8_t share;  // sixteenths of the pixels that take `second`
  };
  Pair BestPair(Colour target) const;

  std::vector<Colour> shown_;
  std::vector<uint8_t> candidates_;
  std::unordered_map<uint32_t, Pair> known_;
};

// Every pixel: its fixed colour number, or its colour dithered.
sprite_record::PixelGrid Dither(const Canvas& canvas, Ditherer& ditherer);

}  // namespace mazeart
