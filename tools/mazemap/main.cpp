// mazemap: compiles vaultrun's maze map from a text drawing, and shows what a
// map file holds, as tables or as a plan picture.
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/formats/pixel_art.h"
#include "tools/formats/png_io.h"
#include "tools/formats/tool_support.h"
#include "tools/mazemap/compiler.h"
#include "tools/mazemap/plan.h"
#include "tools/mazemap/report.h"

namespace {

using formats::Args;

// The scale range and default are spelled out in this text, apart from the constants and the 6
// that PlanPicture uses, so they have to be changed together.
constexpr const char* kUsage = R"(usage:
  mazemap build SOURCE --out FILE [--no-placements]
      Compiles a maze drawing (one character per placement cell, a legend of
      keys, the drawing's origin) into a map file and prints its counts.
      --no-placements skips the checks of the program's start-up cells, for
      small maps that test parts of the program.
  mazemap inspect FILE
      Prints the counts, the placement cells, what the program would trip
      over, and the points, objects and occluders tables.
  mazemap plan FILE --out PLAN.png [--scale N]
      Draws the map from above, north up, N pixels per map cell (2..16,
      default 6).
)";

std::string OnePositional(const Args& args, const char* what) {
  if (args.Positional().size() != 1) throw formats::UsageError(std::string("give one ") + what);
  return args.Positional()[0];
}

// Puts the path in front of a decoding error, which by itself speaks only of tables and offsets.
// Other exceptions pass through unchanged.
mazemap::MapFile ReadMap(const std::string& path) {
  try {
    return mazemap::DecodeMap(formats::ReadBinaryFile(path));
  } catch (const mazemap::MapFileError& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
}

// The output is written only after the whole drawing has compiled, so a drawing that is refused
// leaves an existing map file as it was. Warnings go to stderr and the counts to stdout, which
// keeps the summary usable in a pipe.
int Build(const Args& args) {
  args.Require({"out"});
  const std::string source = OnePositional(args, "maze drawing");
  const std::string out = args.Get("out");
  mazemap::CompiledMaze maze;
  // Reading, parsing and compiling share this block, so an invalid_argument from any of them gets
  // the source path in front.
  try {
    maze = mazemap::CompileMaze(mazemap::ParseMazeSource(formats::ReadTextFile(source)),
                                {.check_placements = !args.Has("no-placements")});
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(source + ": " + e.what());
  }
  for (const std::string& note : maze.notes) std::cerr << "mazemap: " << source << ": warning: " << note << "\n";
  formats::WriteBinaryFile(out, mazemap::EncodeMap(maze.map));
  const mazemap::MapFile& map = maze.map;
  // Adds the plural s for every number but 1: "1 point", "0 points".
  auto count = [](size_t n, const std::string& what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  // Occluders are shown against the candidates to reveal how many were dropped: 150 candidates
  // give "128 occluders of 150 runs of faces".
  std::cout << out << ": " << count(map.points.size(), "point") << " (room for " << mazemap::kMapPointRoom << "), "
            << count(map.objects.size(), "object") << " (room for " << mazemap::kMapObjectRoom
            << "): " << count(size_t(maze.wall_segments), "wall segment") << ", " << count(size_t(maze.sprites), "sprite")
            << ", " << count(size_t(maze.balls), "ball") << "; " << count(map.walls.size(), "occluder") << " of "
            << count(size_t(maze.occluder_candidates), "run") << " of faces\n";
  return 0;
}

// The map passes through DecodeMap first, so a malformed file ends in an error and no tables are
// printed.
int Inspect(const Args& args) {
  std::cout << mazemap::DescribeMap(ReadMap(OnePositional(args, "map file")));
  return 0;
}

int PlanPicture(const Args& args) {
  args.Require({"out"});
  const int scale = args.Number("scale", 6, mazemap::kMinPlanScale, mazemap::kMaxPlanScale);
  const mazemap::MapFile map = ReadMap(OnePositional(args, "map file"));
  formats::WritePng(args.Get("out"), mazemap::RenderPlan(map, scale));
  return 0;
}

int Main(int argc, char** argv) {
  // Each row holds the command's name, the options that take a value, the bare flags and the
  // handler. An option that a handler reads has to be listed in its row too.
  return formats::RunSubCommand(argc, argv, kUsage,
                                {{"build", {"out"}, {"no-placements"}, Build},
                                 {"inspect", {}, {}, Inspect},
                                 {"plan", {"out", "scale"}, {}, PlanPicture}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("mazemap", Main, argc, argv); }
