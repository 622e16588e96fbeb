/*
 * Drives a simulated machine whose interrupt handlers are host lambdas bound to addresses, and
 * checks what reaches them, when and in which state. Each test gets a fresh Machine on a virtual
 * clock, installs handlers through Hook and reads their effects from captured locals. Hardware
 * requests enter through RaiseIrq and reach a handler at a delivery point such as Poll, subject to
 * the interrupt flag, the mask at port 21h and the end of interrupt at port 20h.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

// A device that asks for one interrupt request at a fixed machine time.
class OneShot final : public TimedDevice {
 public:
  OneShot(Machine& machine, Nanos at, int line)
      : machine_(machine), at_(at), line_(line) {}
  // Answers kNever once the time has come, so an idle machine stops waiting for this device;
  // fired_ keeps Advance to a single request.
  Nanos NextEvent(Nanos now) override { return fired_ || now >= at_ ? kNever : at_; }
  void Advance(Nanos now) override {
    if (!fired_ && now >= at_) {
      fired_ = true;
      machine_.RaiseIrq(line_);
    }
  }

 private:
  Machine& machine_;
  Nanos at_;
  int line_;
  bool fired_ = false;
};

class MachineTest : public ::testing::Test {
 protected:
  Machine machine{std::make_unique<VirtualClock>()};

  // Points interrupt `n` at host code in a scratch segment.
  void Hook(uint8_t n, HostCode code) {
    // The offset comes first and the segment second: vector 0x64 gets 5000:0164, linear 0x50164,
    // so vectors never share an address.
    FarPtr at{uint16_t(0x100 + n), 0x5000};
    machine.BindHostCode(at, std::move(code));
    machine.SetVector(n, at);
  }
};

TEST_F(MachineTest, SoftwareInterruptReachesHandlerWithCallerRegisters) {
  Hook(0x60, [](Registers& r) {
    r.ax = uint16_t(r.bx + r.cx);
    r.set_carry(true);
  });
  Registers r;
  r.bx = 2;
  r.cx = 40;
  machine.Interrupt(0x60, r);
  EXPECT_EQ(r.ax, 42);
  EXPECT_TRUE(r.carry());
}

TEST_F(MachineTest, HandlerRunsWithInterruptsOffAndReturnRestoresFlag) {
  // Starts true so that a handler that never ran fails the test.
  bool inside_flag = true;
  Hook(0x61, [&](Registers&) { inside_flag = machine.InterruptFlag(); });
  Registers r;
  machine.Interrupt(0x61, r);
  EXPECT_FALSE(inside_flag);
  EXPECT_TRUE(machine.InterruptFlag());
}

TEST_F(MachineTest, ReplacedHandlerCanCallThePreviousOne) {
  std::vector<int> order;
  Hook(0x62, [&](Registers&) { order.push_back(1); });
  FarPtr previous = machine.Vector(0x62);
  FarPtr filter{0x10, 0x6000};
  machine.BindHostCode(filter, [&](Registers& r) {
    order.push_back(2);
    // Calls by saved address, because the vector now names the filter and another interrupt 0x62
    // would enter it again.
    machine.CallFar(previous, r);
    order.push_back(3);
  });
  machine.SetVector(0x62, filter);
  Registers r;
  machine.Interrupt(0x62, r);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST_F(MachineTest, CallToAddressWithoutCodeIsAFault) {
  machine.SetVector(0x63, FarPtr{0x1234, 0x7000});
  Registers r;
  EXPECT_THROW(machine.Interrupt(0x63, r), MachineFault);
}

TEST_F(MachineTest, UnboundCodeRangeIsGone) {
  Hook(0x64, [](Registers&) {});
  // Covers segment 0x5000, where Hook binds; the vector still points there, now at nothing.
  machine.UnbindHostCode(0x50000, 0x60000);
  Registers r;
  EXPECT_THROW(machine.Interrupt(0x64, r), MachineFault);
}

TEST_F(MachineTest, IdleMovesVirtualTimeToNextEventAndDeliversIt) {
  int ticks = 0;
  Hook(0x08, [&](Registers&) {
    ++ticks;
    machine.Out8(0x20, 0x20);
  });
  OneShot device(machine, 5 * kMillisecond, 0);
  machine.AttachTimed(&device);
  machine.Idle();
  EXPECT_EQ(machine.Now(), 5 * kMillisecond);
  EXPECT_EQ(ticks, 1);
}

TEST_F(MachineTest, RequestsWaitWhileInterruptsAreDisabled) {
  int calls = 0;
  Hook(0x09, [&](Registers&) {
    ++calls;
    machine.Out8(0x20, 0x20);
  });
  machine.SetInterruptFlag(false);
  machine.RaiseIrq(1);
  machine.Poll();
  EXPECT_EQ(calls, 0);
  // Enabling the flag delivers the waiting request itself, with no Poll after it.
  machine.SetInterruptFlag(true);
  EXPECT_EQ(calls, 1);
}

TEST_F(MachineTest, LineStaysInServiceUntilEndOfInterrupt) {
  int calls = 0;
  Hook(0x09, [&](Registers&) { ++calls; });  // forgets the end of interrupt
  machine.RaiseIrq(1);
  machine.Poll();
  machine.RaiseIrq(1);
  machine.Poll();
  EXPECT_EQ(calls, 1);
  // The second request was held, not lost: this end of interrupt delivers it at once.
  machine.Out8(0x20, 0x20);
  EXPECT_EQ(calls, 2);
}

TEST_F(MachineTest, MaskedLineIsHeldBack) {
  int calls = 0;
  Hook(0x08, [&](Registers&) {
    ++calls;
    machine.Out8(0x20, 0x20);
  });
  machine.Out8(0x21, 0x01);
  machine.RaiseIrq(0);
  machine.Poll();
  EXPECT_EQ(calls, 0);
  machine.Out8(0x21, 0x00);
  EXPECT_EQ(calls, 1);
}

TEST_F(MachineTest, StopRequestReachesHookAtDeliveryPoint) {
  struct Stopped {};
  machine.SetStopHook([] { throw Stopped{}; });
  machine.RequestStop();
  EXPECT_THROW(machine.In8(0x60), Stopped);
}

TEST_F(MachineTest, IdleWithNothingLeftToHappenStopsTheProgram) {
  // No device is attached, so no event could ever end the wait.
  machine.Idle();
  EXPECT_TRUE(machine.StopRequested());
}

TEST_F(MachineTest, SixteenBitPortWriteIsIndexThenData) {
  struct Recorder final : PortDevice {
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    uint8_t In(uint16_t) override { return 0; }
    void Out(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
  } recorder;
  machine.AttachPorts(0x3C4, 0x3C5, &recorder);
  machine.Out16(0x3C4, 0x0F02);
  ASSERT_EQ(recorder.writes.size(), 2u);
  EXPECT_EQ(recorder.writes[0], (std::pair<uint16_t, uint8_t>{0x3C4, 0x02}));
  EXPECT_EQ(recorder.writes[1], (std::pair<uint16_t, uint8_t>{0x3C5, 0x0F}));
}

}  // namespace
}  // namespace pc
