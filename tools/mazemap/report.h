// What `mazemap inspect` tells about a map file, and the checks of what the
// program needs beyond a well-formed file.
#pragma once

#include <string>
#include <vector>

#include "tools/mazemap/map_file.h"

namespace mazemap {

// Counts, the placement cells, the problems, then the points, objects and
// occluders tables.
std::string DescribeMap(const MapFile& map);

// Everything the program would trip over or the map screen would not show:
// no room left for what the program adds, points outside the grid, textures
// of the wrong kind, balls that do not stand on one point, bounds too big
// for the screen, blocked start-up placement cells. Empty when all is well.
std::vector<std::string> ProgramProblems(const MapFile& map);

}  // namespace mazemap
