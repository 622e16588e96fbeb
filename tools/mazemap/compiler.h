// Turns a maze drawing into the map file: one wall segment per face of a
// wall block that borders open floor, one point per grid corner in use, the
// longest straight runs of faces as occluders, the blocks in the occupancy
// bitmap and the drawing's rectangle as the map-screen bounds.
#pragma once

#include <string>
#include <vector>

#include "tools/mazemap/map_file.h"
#include "tools/mazemap/maze_source.h"

namespace mazemap {

// Occluders are cut into pieces of at most this many faces: the program
// drops an occluder whose far end is more than 1600 units away, and one
// hides only what lies beyond its far end, so a shorter piece hides more;
// but the program keeps only 128, and pieces much shorter than this leave
// too much wall uncovered (over views from every open cell of our maze,
// pieces of 8 hide the most).
constexpr int kMaxOccluderFaces = 8;

struct CompiledMaze {
  MapFile map;
  int wall_segments = 0, sprites = 0, balls = 0;
  int occluder_candidates = 0;    // runs of faces before the program's limit
  std::vector<std::string> notes;  // warnings that do not stop the build
};

struct CompileOptions {
  // Off for small maps that test the program's parts: they need not hold
  // the program's start-up placement cells.
  bool check_placements = true;
};

// Throws SourceError naming the drawing cell or limit at fault: an open cell
// on the drawing's edge, a drawing that leaves the grid or is too big for
// the map screen, a blocked or missing start-up placement cell, a placement
// mark the program does not agree with, or more points or objects than the
// program has room for.
CompiledMaze CompileMaze(const MazeSource& src, const CompileOptions& options = {});

}  // namespace mazemap
