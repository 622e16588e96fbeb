/*
 * Draws a list of pictures into one image as a grid of equal cells, each as large as the largest
 * picture. The sheet's size is worked out and checked before the canvas is allocated; then each
 * picture pixel becomes a square of `scale` pixels.
 */
#include "tools/formats/sheet.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace formats {
namespace {

constexpr int kGap = 4;
constexpr Rgb kBackground = {24, 24, 32};
constexpr Rgb kCheckerDark = {60, 60, 70};
constexpr Rgb kCheckerLight = {90, 90, 100};

Rgb Display(const Palette& palette, uint8_t colour) {
  const Rgb& c = palette[colour];
  return {To8Bit(c[0]), To8Bit(c[1]), To8Bit(c[2])};
}

}  // namespace

RgbCanvas RenderSheet(const std::vector<sprite_record::PixelGrid>& pictures, const Palette& palette,
                      const SheetLayout& layout) {
  // Starting at 1 gives an empty list a small blank sheet.
  uint32_t cell_w = 1, cell_h = 1;
  for (const auto& p : pictures) {
    cell_w = std::max(cell_w, p.width);
    cell_h = std::max(cell_h, p.height);
  }
  // No more columns than pictures, but at least one, as it is a divisor below.
  const int columns = std::max(1, std::min<int>(layout.columns, int(pictures.size())));
  // Rounds up: 10 pictures in 8 columns need 2 rows.
  const int rows = std::max<int>(1, (int(pictures.size()) + columns - 1) / columns);
  // A 16-pixel cell at repeat 1 and scale 3 takes 48 pixels and the gap, 52 in all. One more gap
  // closes the right and bottom edges.
  const int step_x = int(cell_w) * layout.repeat * layout.scale + kGap;
  const int step_y = int(cell_h) * layout.repeat * layout.scale + kGap;
  const uint64_t width = uint64_t(columns) * step_x + kGap, height = uint64_t(rows) * step_y + kGap;
  if (width * height > kMaxSheetPixels) {
    throw std::invalid_argument("the sheet would be " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels; choose a smaller --scale, --repeat or --columns");
  }
  RgbCanvas canvas(uint32_t(width), uint32_t(height), kBackground);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& p = pictures[i];
    const int left = kGap + int(i % columns) * step_x, top = kGap + int(i / columns) * step_y;
    const int w = int(p.width) * layout.repeat, h = int(p.height) * layout.repeat;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The remainder starts the picture again for each repeat.
        const uint8_t colour = p.At(x % p.width, y % p.height);
        Rgb shown;
        // `opaque` takes precedence over `paper`, and both over the checker.
        if (colour != 0 || layout.opaque) {
          shown = Display(palette, colour);
        } else if (layout.paper >= 0) {
          shown = Display(palette, uint8_t(layout.paper));
        } else {
          // Checker squares are 2 x 2 picture pixels, so they grow with the scale.
          shown = ((x / 2 + y / 2) % 2) ? kCheckerLight : kCheckerDark;
        }
        canvas.Fill(left + x * layout.scale, top + y * layout.scale, layout.scale, layout.scale, shown);
      }
    }
  }
  return canvas;
}

}  // namespace formats
