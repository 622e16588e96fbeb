/*
 * Runs the maze's own units in this process on a pc::Pc and reads their results back. The
 * constructor creates the PC and a program block, binds the runtime to them and loads the world.
 * Render then sets the eye, draws a frame and times it, and View, Screen and Palette copy what the
 * units hold at that moment. That state lives in the globals of namespace maze, so two sessions at
 * once would overwrite each other. Tour only plans eyes from the loaded walls and draws nothing.
 */
#include "tools/mazeview/view_session.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "maze/motion.h"
#include "maze/program_state.h"
#include "maze/projection.h"
#include "maze/render.h"
#include "maze/textures.h"
#include "maze/vaultrun.h"
#include "maze/video.h"
#include "maze/world.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "tools/formats/palette.h"

namespace mazeview {
namespace {

constexpr uint16_t kImageParagraphs = 0x40;
constexpr int kScreenBytes = 320 * 200;
constexpr int kPlacementCell = 64;
constexpr int kMapCell = 32;
constexpr int kWalkSteps = 400;


// A program file starts with its units' module state zeroed; in one
// process the units are reused, so a session zeroes what its start-up
// counts on (the counters that set-up does not reset, the records carried
// from frame to frame, the screen values of points).
void ZeroCarriedState() {
  using namespace maze;
  NumOfTxts = 0;
  NumOfCreats = 0;
  NumOfWorms = 0;
  LastClockSecond = 0;
  ClearFrom = 0;
  std::fill(std::begin(GroupTop), std::end(GroupTop), int16_t{0});
  std::fill(std::begin(PrevColumnHeights), std::end(PrevColumnHeights), uint16_t{0});
  std::fill(std::begin(ScreenX), std::end(ScreenX), int16_t{0});
  std::fill(std::begin(ScreenH), std::end(ScreenH), uint16_t{0});
}

// ---- The tour -----------------------------------------------------------------

struct Cell {
  int x, z;  // placement cells
};

// The clockwise order matters: adding 1 to the index is a right turn, subtracting 1 a left turn,
// and the index times 90 is the heading.
constexpr Cell kStep[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};  // north, east, south, west

// Cells count from the middle of the grid. The centre is the corner shared by the cell's four map
// cells, and the division picks the north-east one: grid column 10 has its centre at 672, and 672
// / 32 = 21 out of map columns 20 and 21.
bool Open(const Cell& c) {
  const int16_t origin = int16_t(maze::GridSizeX / 2);
  const int centre_x = (origin + c.x) * kPlacementCell + kPlacementCell / 2;
  const int centre_z = (origin + c.z) * kPlacementCell + kPlacementCell / 2;
  return !maze::IsWallCell(int16_t(centre_x / kMapCell), int16_t(centre_z / kMapCell));
}

Cell Ahead(const Cell& c, int direction) {
  return {c.x + kStep[direction].x, c.z + kStep[direction].z};
}

// A point of the walk: where the eye stands and where it looks.
struct Keyframe {
  double x, z, heading;
};

Keyframe At(const Cell& c, int direction) {
  const int origin = maze::GridSizeX / 2;
  return {double((origin + c.x) * kPlacementCell + kPlacementCell / 2),
          double((origin + c.z) * kPlacementCell + kPlacementCell / 2), 90.0 * direction};
}

// Straight on to the first wall, which then goes on the right hand, and
// along the walls from there; each move or quarter turn is one keyframe.
std::vector<Keyframe> Walk(const Cell& start) {
  Cell cell = start;
  int direction = 0;
  std::vector<Keyframe> walk{At(cell, direction)};
  const auto turn = [&](int quarter) {
    // The heading may run outside 0..359 so that a blend of two neighbours takes the short way: a
    // left turn from 0 goes to -90, not 270.
    const double from = walk.back().heading;
    // Adding 4 keeps the remainder from going negative: 0 - 1 + 4 = 3, west.
    direction = (direction + quarter + 4) % 4;
    walk.push_back({walk.back().x, walk.back().z, from + 90.0 * quarter});
  };
  const auto move = [&] {
    cell = Ahead(cell, direction);
    const Keyframe there = At(cell, direction);
    // Keeps the running heading, since the one from At is one of 0, 90, 180 and 270.
    walk.push_back({there.x, there.z, walk.back().heading});
  };
  while (int(walk.size()) <= kWalkSteps && Open(Ahead(cell, direction))) move();
  if (int(walk.size()) <= kWalkSteps) turn(-1);
  while (int(walk.size()) <= kWalkSteps) {
    if (Open(Ahead(cell, (direction + 1) % 4))) {
      // Turn and move go together. After a turn alone the next pass would test the right again,
      // and in open space the walk would spin on the spot.
      turn(1);
      move();
    } else if (Open(Ahead(cell, direction))) {
      move();
    } else {
      // A dead end takes two of these passes, after which the way back lies ahead.
      turn(-1);
    }
  }
  return walk;
}

// The remainder keeps the sign of the heading, so -90 needs the added 360 to become 270. Rounding
// comes first, so 359.6 ends as 0.
int16_t Heading360(double heading) {
  const int whole = int(std::lround(heading)) % 360;
  return int16_t(whole < 0 ? whole + 360 : whole);
}

}  // namespace

ViewSession::ViewSession(const SessionOptions& options) {
  pc::PcConfig config;
  config.dos.start_directory = options.data_dir;
  config.dos.output = [this](std::string_view bytes) { output_ += bytes; };
  pc_ = std::make_unique<pc::Pc>(config);
  if (options.processor_class == 1) {
    pc_->machine().SetProcessor({pc::ProcessorKind::k286, pc::DefaultClockKhz(pc::ProcessorKind::k286)});
  }
  psp_ = pc_->dos().CreateProgramBlock("", kImageParagraphs, "MAZEVIEW");
  if (psp_ == 0) throw std::runtime_error("no memory for the maze's units");
  rt::Bind(&pc_->machine(), psp_);
  SetUpWorld(options);
}

ViewSession::~ViewSession() {
  // Reaches the block through the PC, so it has to come before the reset.
  pc_->dos().EndProgramBlock(psp_);
  pc_.reset();
}

void ViewSession::SetUpWorld(const SessionOptions& options) {
  const int code = rt::RunAsProgram([&] {
    using namespace maze;
    ZeroCarriedState();
    ProgramStateSetUp();
    RendererSetUp();
    MapGridSetUp();
    SeedRandom();
    LoadTextures();
    LoadMap(options.map_name);
    maze::AddCreaturesAndWorms();
    PlaceEye(22, 28, 0);
    // Saved now because Render overwrites the eye globals.
    start_ = {EyeX, EyeZ, EyeAngle};
    ResetHands();
    BuildPalette(MazePalette);
    CeilingColour = 160;
    FloorColour = 112;
    UpdateClock();
  });
  if (code != 0) {
    // Keeps the text before the arrow; without an arrow find returns npos and the whole output
    // stays.
    std::string message = output_.substr(0, output_.find("  -->"));
    throw std::runtime_error(options.data_dir + ": " + message);
  }
}

EyePose ViewSession::CellPose(int16_t cell_x, int16_t cell_z, int16_t heading) {
  maze::CellToWorld(cell_x, cell_z);
  return {cell_x, cell_z, heading};
}

void ViewSession::Render(const EyePose& eye) {
  maze::EyeX = eye.x;
  maze::EyeZ = eye.z;
  maze::EyeAngle = eye.heading;
  pc::Machine& machine = pc_->machine();
  const pc::Nanos before = machine.Now();
  maze::RenderView();
  const pc::Nanos took = machine.Now() - before;
  // Nanoseconds times kilohertz is millionths of a cycle: 30000000 ns at 33000 kHz gives 990000
  // cycles. Multiplying first keeps the fraction from being lost.
  last_cycles_ = uint64_t(took) * ClockKhz() / 1'000'000;
}

uint32_t ViewSession::ClockKhz() const { return pc_->machine().processor().clock_khz; }

std::vector<uint8_t> ViewSession::View() const {
  return {maze::ViewBuffer, maze::ViewBuffer + maze::kViewWidth * maze::kViewHeight};
}

std::vector<uint8_t> ViewSession::Screen() const {
  std::vector<uint8_t> screen(kScreenBytes);
  maze::ScreenRead(0, screen.data(), kScreenBytes);
  return screen;
}

formats::Palette ViewSession::Palette() const {
  formats::Palette colours(256);
  for (size_t i = 0; i < colours.size(); ++i) {
    for (size_t c = 0; c < 3; ++c) colours[i][c] = maze::MazePalette[i * 3 + c];
  }
  return colours;
}

std::vector<EyePose> ViewSession::Tour(int count) const {
  const Cell start{start_.x / kPlacementCell - maze::GridSizeX / 2,
                   start_.z / kPlacementCell - maze::GridSizeZ / 2};
  const std::vector<Keyframe> walk = Walk(start);
  std::vector<EyePose> tour;
  for (int i = 0; i < count; ++i) {
    // Dividing by count, not count - 1, keeps t below the last keyframe, so walk[k + 1] exists.
    // With 401 keyframes and 12 views the last t is 11 * 400 / 12 = 366.67, two thirds of the way
    // from keyframe 366 to 367.
    const double t = double(i) * double(walk.size() - 1) / double(count);
    const size_t k = size_t(t);
    const double f = t - double(k);
    const Keyframe& a = walk[k];
    const Keyframe& b = walk[k + 1];
    tour.push_back({int16_t(std::lround(a.x + (b.x - a.x) * f)),
                    int16_t(std::lround(a.z + (b.z - a.z) * f)),
                    Heading360(a.heading + (b.heading - a.heading) * f)});
  }
  return tour;
}

formats::RgbCanvas Picture(const std::vector<uint8_t>& pixels, int width,
                           const formats::Palette& palette, int scale) {
  // pixels must hold whole rows of width, and palette an entry for each value in them.
  const int height = int(pixels.size()) / width;
  formats::RgbCanvas canvas(uint32_t(width * scale), uint32_t(height * scale));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const formats::Rgb& c = palette[pixels[size_t(y * width + x)]];
      canvas.Fill(x * scale, y * scale, scale, scale,
                  {formats::To8Bit(c[0]), formats::To8Bit(c[1]), formats::To8Bit(c[2])});
    }
  }
  return canvas;
}

}  // namespace mazeview
