// The window presents what the hand-over gives it: a picture once, however
// many retraces show it, and again as soon as anything in it changes, with
// the rows that changed since the picture it took before.
#include "platform/frontend/frame_hand_over.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

namespace pc::testing {
namespace {

class FrameHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registers r;
    r.ax = 0x0013;
    machine.Interrupt(0x10, r);
    vga.SetFrameSink(&hand_over);
  }
  void TearDown() override { vga.SetFrameSink(nullptr); }

  void PassRetrace() {
    machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
    machine.Poll();
  }

  // Lets `frames` retraces pass and counts the pictures the window would
  // present: one per frame it can take.
  int PresentsOver(int frames) {
    int presents = 0;
    for (int i = 0; i < frames; ++i) {
      PassRetrace();
      Frame frame;
      if (hand_over.Take(frame, changed_rows)) {
        ++presents;
        shown = frame;
      }
    }
    return presents;
  }

  std::vector<int> ChangedRows() const {
    std::vector<int> rows;
    for (size_t y = 0; y < changed_rows.size(); ++y) {
      if (changed_rows[y]) rows.push_back(int(y));
    }
    return rows;
  }

  void SetPixel(int x, int y, uint8_t colour) {
    machine.memory().Write8(Memory::kVideoBase + uint32_t(y * 320 + x), colour);
  }

  Machine machine{std::make_unique<VirtualClock>()};
  Vga vga{machine};
  VideoBios bios{machine, vga};
  FrameHandOver hand_over;
  Frame shown;
  std::vector<bool> changed_rows;
};

TEST_F(FrameHandOverTest, AStillPictureIsPresentedOnce) {
  EXPECT_EQ(PresentsOver(70), 1);
  EXPECT_EQ(PresentsOver(70), 0);
}

TEST_F(FrameHandOverTest, ADacChangeIsPresentedInTheNextFrame) {
  PresentsOver(3);
  vga.SetDacColour(0, {63, 0, 0});
  EXPECT_EQ(PresentsOver(1), 1);
  EXPECT_EQ(shown.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(PresentsOver(10), 0);
}

// A program that draws the same picture again moves the adapter's
// generation, but there is nothing new to present.
TEST_F(FrameHandOverTest, ThePicturePaintedAgainUnchangedIsNotPresentedAgain) {
  machine.memory().Write8(Memory::kVideoBase + 100, 15);
  PresentsOver(3);
  for (int i = 0; i < 5; ++i) {
    machine.memory().Write8(Memory::kVideoBase + 100, 15);
    EXPECT_EQ(PresentsOver(1), 0);
  }
  machine.memory().Write8(Memory::kVideoBase + 100, 14);
  EXPECT_EQ(PresentsOver(1), 1);
}

// The window redraws only the rows it is told of: those changed in every
// frame since the one it took, also in frames it never took.
TEST_F(FrameHandOverTest, TheChangedRowsAreThoseSinceTheFrameTakenBefore) {
  PresentsOver(1);
  EXPECT_EQ(changed_rows, std::vector<bool>(200, true)) << "the first picture is new everywhere";
  SetPixel(5, 10, 15);
  PassRetrace();
  SetPixel(7, 50, 15);
  PassRetrace();
  EXPECT_EQ(PresentsOver(1), 1);
  EXPECT_EQ(ChangedRows(), (std::vector<int>{10, 50}));
  SetPixel(5, 10, 0);
  SetPixel(9, 199, 15);
  EXPECT_EQ(PresentsOver(1), 1);
  EXPECT_EQ(ChangedRows(), (std::vector<int>{10, 199}));
}

}  // namespace
}  // namespace pc::testing
