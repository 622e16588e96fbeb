// The window presents what the hand-over gives it: a picture once, however
// many retraces show it, and again as soon as anything in it changes.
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

  // Lets `frames` retraces pass and counts the pictures the window would
  // present: one per frame it can take.
  int PresentsOver(int frames) {
    int presents = 0;
    for (int i = 0; i < frames; ++i) {
      machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
      machine.Poll();
      Frame frame;
      if (hand_over.Take(frame)) {
        ++presents;
        shown = frame;
      }
    }
    return presents;
  }

  Machine machine{std::make_unique<VirtualClock>()};
  Vga vga{machine};
  VideoBios bios{machine, vga};
  FrameHandOver hand_over;
  Frame shown;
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

}  // namespace
}  // namespace pc::testing
