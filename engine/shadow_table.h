// The shadow colour rule: for each colour, the palette colour that shows it
// darkened to a percentage, preferring colours nowhere brighter than the
// darkened target so that a shadow never lightens a component.
#pragma once

#include <array>
#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

constexpr int ColourDistance(const PaletteData& pal, int j, int r, int g,
                             int b) {
  int dr = pal[3 * j] - r, dg = pal[3 * j + 1] - g, db = pal[3 * j + 2] - b;
  return dr * dr + dg * dg + db * db;
}

// The nearest colour to (r, g, b), the lower number on a tie; with
// `not_brighter` only colours whose every component is at most the
// target's count. Returns -1 when no colour qualifies.
constexpr int NearestColour(const PaletteData& pal, int r, int g, int b,
                            bool not_brighter) {
  int best = -1, best_distance = 0;
  for (int j = 0; j < 256; ++j) {
    if (not_brighter &&
        (pal[3 * j] > r || pal[3 * j + 1] > g || pal[3 * j + 2] > b))
      continue;
    int d = ColourDistance(pal, j, r, g, b);
    if (best < 0 || d < best_distance) {
      best = j;
      best_distance = d;
      if (d == 0) break;
    }
  }
  return best;
}

// The shadow table of `pal` at `percent` (0..100).
constexpr std::array<uint8_t, 256> ComputeShadowTable(const PaletteData& pal,
                                                      int percent) {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    int r = pal[3 * c] * percent / 100, g = pal[3 * c + 1] * percent / 100,
        b = pal[3 * c + 2] * percent / 100;
    int j = NearestColour(pal, r, g, b, true);
    if (j < 0) j = NearestColour(pal, r, g, b, false);
    table[c] = uint8_t(j);
  }
  return table;
}

}  // namespace engine
