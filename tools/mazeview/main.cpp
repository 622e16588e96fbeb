// mazeview: renders vaultrun's 3-D view of a map from any eye to PNG, with
// the program's own units inside a headless PC, and a contact sheet of views
// along a fixed tour of the maze.
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/formats/sheet.h"
#include "tools/formats/tool_support.h"
#include "tools/mazeview/view_session.h"

namespace {

using formats::Args;
using formats::UsageError;
using mazeview::EyePose;

// The ranges of --tour and --class and the starting cell are written out here by hand; they must
// be changed along with the argument checks below and the session's start-up.
constexpr const char* kUsage = R"(usage:
  mazeview --out OUT.png [--data DIR] [--map FILE] [--cell X,Z | --at X,Z]
           [--heading DEG] [--screen] [--scale N] [--class 1|2]
      The view (256 x 128) from an eye, by default where the program starts:
      placement cell 22,28 looking north. --cell gives a placement cell
      (64 units, as the program places things), --at world units; --screen
      writes the whole 320 x 200 screen as the frame's copy left it. --class 1
      draws with the 286's routines. Prints what the frame costs the machine.
  mazeview --tour N --out SHEET.png [--columns C] [--data DIR] [--map FILE]
           [--scale N] [--class 1|2]
      A contact sheet of N views (1..400) along a fixed walk through the maze:
      from the start straight on to a wall, then along the walls on the right
      hand, one frame after the other. Prints the average cost of a frame.
  The data directory (default: the current one) holds the map, the textures
  and the pictures; creatures and worms stand where the program puts them.
)";

constexpr int kViewWidth = 256;
constexpr int kScreenWidth = 320;
constexpr int kFramesToSettle = 3;

// Reads into int first, so 40000 is refused instead of wrapping to a negative int16_t. The eof
// test demands that the second number ends the text: "22,28" passes, "22,28x" and "22,28 " do not.
std::pair<int16_t, int16_t> ParsePair(const std::string& option, const std::string& text) {
  std::istringstream in(text);
  int x = 0, z = 0;
  char comma = 0;
  if (!(in >> x >> comma >> z) || comma != ',' || !in.eof() || x < -32768 || x > 32767 ||
      z < -32768 || z > 32767) {
    throw UsageError("--" + option + " wants two numbers as X,Z, not \"" + text + "\"");
  }
  return {int16_t(x), int16_t(z)};
}

mazeview::SessionOptions SessionFrom(const Args& args) {
  mazeview::SessionOptions options;
  options.data_dir = args.Get("data", ".");
  options.map_name = args.Get("map", options.map_name);
  options.processor_class = args.Number("class", 2, 1, 2);
  return options;
}

// The heading applies to all three ways of choosing a position and is 0, north, when left out. Two
// positions at once are an error, so neither silently wins.
EyePose EyeFrom(const Args& args, const mazeview::ViewSession& session) {
  if (args.Has("cell") && args.Has("at")) throw UsageError("give --cell or --at, not both");
  const int16_t heading = int16_t(args.Number("heading", 0, -32768, 32767));
  if (args.Has("cell")) {
    const auto [x, z] = ParsePair("cell", args.Get("cell"));
    return mazeview::ViewSession::CellPose(x, z, heading);
  }
  if (args.Has("at")) {
    const auto [x, z] = ParsePair("at", args.Get("at"));
    return {x, z, heading};
  }
  EyePose start = session.StartPose();
  start.heading = heading;
  return start;
}

// Kilohertz times 1000 over cycles gives frames a second: 33000 kHz and 1100000 cycles make 30.
// Zero cycles print as 0 instead of dividing by zero, and the clock is cut to whole megahertz.
void ReportCost(const EyePose& eye, uint64_t cycles, uint32_t clock_khz) {
  const double fps = cycles == 0 ? 0.0 : double(clock_khz) * 1000.0 / double(cycles);
  std::cout << "eye " << eye.x << "," << eye.z << " heading " << eye.heading << ": " << cycles
            << " cycles a frame, " << fps << " frames a second at " << clock_khz / 1000 << " MHz\n";
}

int View(const Args& args) {
  args.Require({"out"});
  // Read before the session is built, so a bad scale fails before the map and textures are loaded.
  const int scale = args.Number("scale", 1, 1, 8);
  mazeview::ViewSession session(SessionFrom(args));
  const EyePose eye = EyeFrom(args, session);
  // The third frame from the same eye is what standing there costs: the
  // first copies everything the start-up left, the second still clears it.
  for (int frame = 0; frame < kFramesToSettle; ++frame) session.Render(eye);
  ReportCost(eye, session.LastFrameCycles(), session.ClockKhz());
  const bool screen = args.Has("screen");
  // The width has to go with the buffer, since Picture works out the height from it: 64000 / 320 =
  // 200 for the screen, 32768 / 256 = 128 for the view.
  formats::WritePng(args.Get("out"),
                    mazeview::Picture(screen ? session.Screen() : session.View(),
                                      screen ? kScreenWidth : kViewWidth, session.Palette(), scale));
  return 0;
}

int Tour(const Args& args) {
  args.Require({"out"});
  // These would have no effect on a tour, so they are refused rather than dropped without a word.
  if (args.Has("cell") || args.Has("at") || args.Has("heading") || args.Has("screen")) {
    throw UsageError("--tour takes its eyes from the walk: no --cell, --at, --heading or --screen");
  }
  const int views = args.Number("tour", 12, 1, 400);
  formats::SheetLayout layout;
  layout.scale = args.Number("scale", 1, 1, 4);
  layout.columns = args.Number("columns", 3, 1, 20);
  layout.opaque = true;
  mazeview::ViewSession session(SessionFrom(args));
  std::vector<sprite_record::PixelGrid> pictures;
  uint64_t cycles = 0;
  for (const EyePose& eye : session.Tour(views)) {
    // One frame per eye, with no settling as in View, so the average includes what changing from
    // one view to the next costs.
    session.Render(eye);
    cycles += session.LastFrameCycles();
    // The grid gets its size here and its pixels on the next line. View returns a new vector, so
    // later frames do not change the pictures already stored.
    sprite_record::PixelGrid grid(kViewWidth, uint32_t(session.View().size() / kViewWidth));
    grid.pixels = session.View();
    pictures.push_back(std::move(grid));
  }
  // views is at least 1 by the range above, so the divisor cannot be zero.
  std::cout << views << " views, " << cycles / uint64_t(views) << " cycles a frame on average\n";
  formats::WritePng(args.Get("out"), formats::RenderSheet(pictures, session.Palette(), layout));
  return 0;
}

int Main(int argc, char** argv) {
  // Answered before any parsing, since both modes demand --out.
  if (argc > 1 && formats::IsHelpRequest(argv[1])) {
    std::cout << kUsage;
    return 0;
  }
  // Options with a value come first, then the switch without one; View and Tour both read from
  // what is parsed here.
  const Args args(argc, argv, 1,
                  {"out", "data", "map", "cell", "at", "heading", "scale", "class", "tour", "columns"},
                  {"screen"});
  if (!args.Positional().empty()) throw UsageError("unexpected argument \"" + args.Positional()[0] + "\"");
  return args.Has("tour") ? Tour(args) : View(args);
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("mazeview", Main, argc, argv); }
