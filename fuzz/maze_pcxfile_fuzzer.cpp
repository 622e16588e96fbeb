// The tools' PCX reader on arbitrary files: it decodes them or refuses them
// with PcxError, and a decoded picture has exactly the pixels of its window
// and a palette of 256 six-bit colours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/formats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const formats::PcxImage image = formats::DecodePcx({data, size});
    const formats::PcxHeader& h = image.header;
    if (image.pixels.width != uint32_t(h.x_max - h.x_min) + 1 || image.pixels.height != uint32_t(h.y_max - h.y_min) + 1 ||
        image.pixels.pixels.size() != size_t{image.pixels.width} * image.pixels.height || image.palette.size() != 256) {
      std::abort();
    }
    for (const formats::Rgb& c : image.palette) {
      if (c[0] > 63 || c[1] > 63 || c[2] > 63) std::abort();
    }
  } catch (const formats::PcxError&) {
  }
  return 0;
}
