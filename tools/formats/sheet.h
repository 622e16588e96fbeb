// Contact sheets: pictures of colour numbers laid out in a grid as one
// RGB image, for the inspectors.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/formats/palette.h"
#include "tools/formats/png_io.h"

namespace formats {

// The largest enlargement the inspectors offer, and the largest sheet they
// make (in pixels): a preview never needs more, and a mistyped number must
// not ask for gigabytes.
constexpr int kMaxSheetScale = 16;
constexpr uint64_t kMaxSheetPixels = 64ull << 20;

struct SheetLayout {
  int scale = 3;         // screen pixels per picture pixel
  int columns = 8;       // pictures per sheet row
  int repeat = 1;        // each picture drawn repeat x repeat times, edge to edge
  bool opaque = false;   // colour 0 in its palette colour instead of a checker
  int paper = -1;        // 0..255: colour 0 shown as this colour instead
};

// Throws std::invalid_argument when the sheet would be larger than
// kMaxSheetPixels.
RgbCanvas RenderSheet(const std::vector<sprite_record::PixelGrid>& pictures, const Palette& palette,
                      const SheetLayout& layout);

}  // namespace formats
