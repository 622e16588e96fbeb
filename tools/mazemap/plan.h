// A picture of a map file seen from above, north up: blocked map cells,
// every wall segment in a colour of its texture with a tick on the side it
// is seen from, the occluders beside the walls they stand for, sprites and
// balls, the program's placement cells and the eye with its heading, and a
// legend of the texture colours.
#pragma once

#include "tools/formats/png_io.h"
#include "tools/mazemap/map_file.h"

namespace mazemap {

constexpr int kMinPlanScale = 2;
constexpr int kMaxPlanScale = 16;

// `scale` is pixels per map cell, kMinPlanScale..kMaxPlanScale. The picture
// shows the map bounds with a margin; what lies outside them is clipped.
formats::RgbCanvas RenderPlan(const MapFile& map, int scale);

}  // namespace mazemap
