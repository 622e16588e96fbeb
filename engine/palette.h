// Palettes and fades: reading palette files, loading the palette in force
// into the DAC in step with the display, fading to another palette over a
// number of frames, and the shadow table the shadow draw styles use.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/engine_state.h"

namespace engine {

// Reads a palette file (1..256 raw colour triples, components 0..63) into
// `palette` from colour `start` on; every other colour of `palette` becomes
// the colour of CurrentPalette. Returns the number of colours read, 0 on
// failure (then `palette` is unchanged): error 2 for an open or read
// failure, 15 for a size that is not 3..768 bytes in whole triples or a
// component above 63, 16 when the colours would pass colour 255. Touches
// neither the DAC nor CurrentPalette.
uint16_t LoadPalette(std::string_view name, uint8_t start,
                     PaletteData& palette);

// CurrentPalette := `palette`, loaded into the DAC at the start of a
// vertical retrace; with `rebuild_shadows` the shadow table is rebuilt for
// it at the level ShadowPercent.
void SetPalette(const PaletteData& palette, bool rebuild_shadows);

// Fades from CurrentPalette to `target` in max(steps, 2) retraces: the
// start palette, interpolated steps, and last the exact target with the
// shadow table rebuilt.
void FadeToPalette(const PaletteData& target, uint16_t steps);

// Rebuilds ShadowTable so that entry c is the colour nearest colour c
// darkened to `percent` per cent, and sets ShadowPercent. Error 8 for a
// percentage above 100 (nothing changes then).
void SetShadowLevel(uint8_t percent);

}  // namespace engine
