// Light on raised shapes: a height field lit from the top left, as the
// walls of the maze are lit, and the distance fields that shapes are raised
// from.
#pragma once

#include "tools/mazeart/canvas.h"

namespace mazeart {

// Brightness of each pixel relative to flat ground (1): slopes that face the
// top left are brighter, those that face the bottom right darker. `depth`
// scales the heights to pixels; `wrap_x` for textures that tile.
Field Light(const Field& heights, float depth, bool wrap_x);

// Distance in pixels from each pixel where mask > 0.5 to the nearest pixel
// outside (0 outside). Everything beyond the picture counts as outside.
Field InsideDistance(const Field& mask);

}  // namespace mazeart
