// The processor as a program sees it: its class, and the machine time and
// interrupts that computing takes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/pit.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

class ProcessorTest : public ::testing::Test {
 protected:
  pctest::TestPc machine;
};

TEST_F(ProcessorTest, ProcessorClassFollowsTheSetting) {
  const std::pair<pc::ProcessorKind, uint8_t> cases[] = {
      {pc::ProcessorKind::k8086, 0}, {pc::ProcessorKind::k286, 1},
      {pc::ProcessorKind::k386, 2}, {pc::ProcessorKind::k486, 2}};
  for (auto [kind, expected] : cases) {
    machine.machine().SetProcessor({kind, pc::DefaultClockKhz(kind)});
    EXPECT_EQ(rt::ProcessorClass(), expected) << int(kind);
  }
}

// Each timer tick that falls within the work is delivered at its own time,
// as if the program had been running through it, not merged into one.
TEST_F(ProcessorTest, TimerTicksArriveOneByOneDuringALongComputation) {
  std::vector<pc::Nanos> tick_times;
  pc::FarPtr empty_hook = rt::GetIntVec(0x1C);
  rt::SetIntVec(0x1C, rt::MakeHandler([&](pc::Registers&) {
                  tick_times.push_back(machine.machine().Now());
                }));
  uint32_t ticks_before = rt::TickCount();
  ASSERT_EQ(machine.machine().Now(), 0);
  rt::Compute(660'000'000);  // ten seconds on the 486 at 66 MHz
  EXPECT_EQ(machine.machine().Now(), 10 * pc::kSecond);
  rt::SetIntVec(0x1C, empty_hook);

  // The timer's 65536 counts at 1193182 Hz: 18.2 ticks a second.
  const double tick_period = 65536.0 * pc::kSecond / pc::kPitHz;
  ASSERT_EQ(tick_times.size(), 182u);
  EXPECT_EQ(rt::TickCount() - ticks_before, 182u);
  for (size_t i = 0; i < tick_times.size(); ++i) {
    EXPECT_NEAR(double(tick_times[i]), double(i + 1) * tick_period, 1.0);
  }
}

// Asks for a stop at a machine time, as the window closing would.
class StopAt final : public pc::TimedDevice {
 public:
  StopAt(pc::Machine& machine, pc::Nanos at) : machine_(machine), at_(at) {}
  pc::Nanos NextEvent(pc::Nanos now) override { return now < at_ ? at_ : pc::kNever; }
  void Advance(pc::Nanos now) override {
    if (now >= at_) machine_.RequestStop();
  }

 private:
  pc::Machine& machine_;
  pc::Nanos at_;
};

TEST_F(ProcessorTest, StopRequestEndsAProgramThatOnlyComputes) {
  StopAt stop(machine.machine(), 250 * pc::kMillisecond);
  machine.machine().AttachTimed(&stop);
  int exit_code = machine.RunAsProgram([] {
    for (;;) rt::Compute(66'000);  // a millisecond at a time
  });
  machine.machine().DetachTimed(&stop);
  machine.machine().ClearStop();
  EXPECT_EQ(exit_code, pc::kStoppedExitCode);
  EXPECT_GE(machine.machine().Now(), 250 * pc::kMillisecond);
  EXPECT_LE(machine.machine().Now(), 252 * pc::kMillisecond);
}

}  // namespace
