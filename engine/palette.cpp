/*
 * Checks palette files into a caller's buffer and puts palettes into force. Loading works on a
 * copy of CurrentPalette and writes the caller's buffer last, so a failure leaves only EngineError
 * behind. Fades go through SetPalette, which sets CurrentPalette first because SetShadowLevel
 * computes from it.
 */
#include "engine/palette.h"

#include <algorithm>

#include "engine/resource_files.h"
#include "engine/shadow_table.h"
#include "engine/startup.h"

namespace engine {
namespace {

constexpr int32_t kPaletteBytes = 768;
constexpr uint8_t kMaxComponent = 63;

bool SizeIsPalette(int32_t size) {
  return size >= 3 && size <= kPaletteBytes && size % 3 == 0;
}

// Result of the checks and the read: the colour count, or 0 with
// EngineError set.
uint16_t ReadColours(DataFile& df, uint8_t start, PaletteData& palette) {
  int32_t size = DataFileSize(df);
  if (!SizeIsPalette(size)) {
    EngineError = 15;
    return 0;
  }
  // With start 250 and 10 colours, 750 + 30 = 780 passes 768, so error 16.
  int32_t at = 3 * int32_t{start};
  if (at + size > kPaletteBytes) {
    EngineError = 16;
    return 0;
  }
  PaletteData work = CurrentPalette;
  ReadDataBytes(df, work.data() + at, uint16_t(size));
  if (ReadFailed()) {
    EngineError = 2;
    DataFileStatus = 0;
    return 0;
  }
  if (std::any_of(work.begin() + at, work.begin() + at + size,
                  [](uint8_t c) { return c > kMaxComponent; })) {
    EngineError = 15;
    return 0;
  }
  palette = work;
  return uint16_t(size / 3);
}

}  // namespace

uint16_t LoadPalette(std::string_view name, uint8_t start,
                     PaletteData& palette) {
  DataFile df;
  OpenResolved(df, name);
  if (ReadFailed()) {  // the file is not open: nothing to close
    EngineError = 2;
    DataFileStatus = 0;
    return 0;
  }
  uint16_t colours = ReadColours(df, start, palette);
  CloseDataFile(df);
  return colours;
}

void SetPalette(const PaletteData& palette, bool rebuild_shadows) {
  CurrentPalette = palette;
  LoadDac(CurrentPalette);
  if (rebuild_shadows) SetShadowLevel(ShadowPercent);
}

void FadeToPalette(const PaletteData& target, uint16_t steps) {
  // Copied because each step overwrites CurrentPalette while the interpolation still needs the
  // original colours.
  const PaletteData start = CurrentPalette;
  const PaletteData goal = target;  // the target may be CurrentPalette itself
  // Steps 5 gives n = 4: i runs 0..3 and the exact goal is the fifth load. The minimum of 1
  // prevents a division by zero.
  const int n = std::max(int{steps} - 1, 1);
  for (int i = 0; i < n; ++i) {
    // From 63 to 0 with n = 4, i = 1 gives 63 - 15 = 48.
    for (size_t k = 0; k < start.size(); ++k)  // quotient truncated toward 0
      CurrentPalette[k] = uint8_t(start[k] + (goal[k] - start[k]) * i / n);
    SetPalette(CurrentPalette, false);
  }
  SetPalette(goal, true);
}

void SetShadowLevel(uint8_t percent) {
  if (percent > 100) {
    EngineError = 8;
    return;
  }
  ShadowTable = ComputeShadowTable(CurrentPalette, percent);
  ShadowPercent = percent;
}

}  // namespace engine
