// Views of our map compared pixel for pixel with pictures that were looked
// at and found right, and the machine time a frame at the start view costs.
// A golden picture is remade with the view tool after a deliberate change
// of the renderer or of the map and its art, for example
//   mazeview --data build/data --at 5216,4768 --heading 90 --out tests/maze/golden/logo_room.png
// and looked at again before it is committed.
#include <gtest/gtest.h>

#include <string>

#include "tools/formats/png_io.h"
#include "tools/mazeview/view_session.h"

namespace {

using mazeview::EyePose;
using mazeview::SessionOptions;
using mazeview::ViewSession;

struct Golden {
  const char* file;
  EyePose eye;
  int processor_class;
};

// The start view (a creature, a worm and balls in the marble hall), the same
// drawn by the 286's routines, walls of the logo texture seen at an angle,
// a stone corridor looking east, and a marble wall 42 units ahead, as near
// as the wall test lets the eye walk toward -x: it spans the whole view and
// is drawn.
const Golden kGoldens[] = {
    {"start.png", {5504, 5888, 0}, 2},
    {"start_286.png", {5504, 5888, 0}, 1},
    {"logo_room.png", {5184, 4864, 0}, 2},
    {"stone_corridor.png", {4416, 5376, 90}, 2},
    {"near_wall.png", {5098, 5920, 270}, 2},
};

SessionOptions Options(int processor_class) {
  SessionOptions options;
  options.data_dir = MAZETEST_DATA_DIR;
  options.processor_class = processor_class;
  return options;
}

TEST(RenderGoldenTest, ViewsOfTheMapMatchTheirPictures) {
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.file);
    ViewSession session(Options(g.processor_class));
    session.Render(g.eye);
    const formats::RgbCanvas shown = mazeview::Picture(session.View(), 256, session.Palette(), 1);
    const formats::PngImage golden = formats::ReadPng(std::string(MAZETEST_GOLDEN_DIR) + "/" + g.file);
    ASSERT_EQ(golden.width, shown.width);
    ASSERT_EQ(golden.height, shown.height);
    int differing = 0;
    for (uint32_t y = 0; y < golden.height; ++y) {
      for (uint32_t x = 0; x < golden.width; ++x) {
        const size_t at = (size_t{y} * shown.width + x) * 3;
        const formats::Rgb pixel = {shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
        differing += pixel != golden.RgbAt(x, y);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Standing at the start (from the third frame on, when the cleared and
// copied bands have settled) costs about 2.6 million cycles of the 486 at
// 66 MHz: some 25 frames a second. The 286 takes its own, longer time.
TEST(RenderGoldenTest, AFrameAtTheStartCostsItsModelledMachineTime) {
  ViewSession session(Options(2));
  for (int frame = 0; frame < 3; ++frame) session.Render(session.StartPose());
  EXPECT_EQ(session.ClockKhz(), 66'000u);
  EXPECT_GT(session.LastFrameCycles(), 2'450'000u);
  EXPECT_LT(session.LastFrameCycles(), 2'750'000u);

  ViewSession slow(Options(1));
  for (int frame = 0; frame < 3; ++frame) slow.Render(slow.StartPose());
  EXPECT_GT(slow.LastFrameCycles(), session.LastFrameCycles());
}

}  // namespace
