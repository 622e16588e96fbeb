/*
 * Drives the mouse the way a DOS program would, through interrupt 0x33 with the function number in
 * AX, and checks the registers that come back. Host input enters through Move and SetButtons;
 * reset and cursor state are read from the driver object. Every test builds its own machine and
 * mouse, so no position, range or button state carries over.
 */
#include "platform/drivers/mouse.h"

#include <gtest/gtest.h>

#include <thread>

namespace pc {
namespace {

class MouseTest : public ::testing::Test {
 protected:
  Registers Call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    machine.Interrupt(0x33, r);
    return r;
  }
  std::pair<int, int> Position() {
    Registers r = Call(3);
    // The casts read the registers as signed, so 0xFFFF is -1 and not 65535.
    return {int16_t(r.cx), int16_t(r.dx)};
  }

  Machine machine{std::make_unique<VirtualClock>()};
  // Built from machine, so it must be declared after it.
  Mouse mouse{machine, true};
};

TEST_F(MouseTest, ResetReportsTwoButtonsAndCentresThePointer) {
  EXPECT_FALSE(mouse.ProgramHasReset());
  Call(4, 5, 5);
  Registers r = Call(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_TRUE(mouse.ProgramHasReset());
  EXPECT_EQ(Position(), std::make_pair(320, 100));
  mouse.ForgetReset();
  EXPECT_FALSE(mouse.ProgramHasReset());
}

TEST_F(MouseTest, MotionUsesTheClassicMickeyRatios) {
  struct Case {
    int dx, dy;
    int expect_dx, expect_dy;
  };
  Case cases[] = {
      {8, 16, 8, 8},     // 8 mickeys per 8 units across, 16 per 8 down
      {-3, -6, -3, -3},
      {0, 1, 0, 0},      // half a unit waits ...
      {0, 1, 0, 1},      // ... for the next motion
  };
  // The cases share one pointer and depend on their order: the last needs the mickey left over by
  // the one before.
  for (const Case& c : cases) {
    auto [x, y] = Position();
    mouse.Move(c.dx, c.dy);
    auto [nx, ny] = Position();
    EXPECT_EQ(nx - x, c.expect_dx) << c.dx << "," << c.dy;
    EXPECT_EQ(ny - y, c.expect_dy) << c.dx << "," << c.dy;
  }
}

TEST_F(MouseTest, PointerStaysInsideTheRanges) {
  Call(7, 300, 100);  // limits in either order
  Call(8, 20, 40);
  EXPECT_EQ(Position(), std::make_pair(300, 40)) << "ranges pull the pointer in";
  mouse.Move(-1000, -1000);
  EXPECT_EQ(Position(), std::make_pair(100, 20));
  Call(4, 5000, 30);
  EXPECT_EQ(Position(), std::make_pair(300, 30));
}

TEST_F(MouseTest, ButtonsArriveFromAnotherThreadAtTheNextCall) {
  std::thread host([&] {
    for (int i = 0; i < 1000; ++i) mouse.Move(1, 0);
    mouse.SetButtons(Mouse::kRightButton | 0x04);
  });
  // Joining first completes all the moves and the button change, so the result does not depend on
  // thread timing.
  host.join();
  Registers r = Call(3);
  EXPECT_EQ(r.bx, Mouse::kRightButton) << "only bits 0 and 1 exist";
  EXPECT_EQ(r.cx, 639);
  mouse.SetButtons(0);
  EXPECT_EQ(Call(3).bx, 0);
}

TEST_F(MouseTest, CursorCountsShowsAndHides) {
  Call(0);
  EXPECT_FALSE(mouse.CursorShown());
  Call(1);
  // The extra show must not add up. Counting from -1 after the reset, the count stops at 0, two
  // hides give -2 and one show -1, still hidden; without the stop it would end at 0, shown.
  Call(1);
  EXPECT_TRUE(mouse.CursorShown());
  Call(2);
  Call(2);
  Call(1);
  EXPECT_FALSE(mouse.CursorShown()) << "two hides need two shows";
}

TEST(MouseAbsentTest, InterruptIsHarmlessAndReportsNoMouse) {
  Machine machine{std::make_unique<VirtualClock>()};
  Mouse mouse(machine, false);
  mouse.SetButtons(Mouse::kLeftButton);
  Registers reset;
  machine.Interrupt(0x33, reset);
  EXPECT_EQ(reset.ax, 0);
  EXPECT_FALSE(mouse.ProgramHasReset());
  Registers query;
  query.ax = 3;
  // Filled with a pattern so that a zero in BX proves the call wrote it.
  query.bx = query.cx = query.dx = 0x5555;
  machine.Interrupt(0x33, query);
  EXPECT_EQ(query.bx, 0);
}

}  // namespace
}  // namespace pc
