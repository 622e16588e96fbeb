// Machine time charged for computation, on both clocks.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine/machine.h"

namespace pc {
namespace {

struct ChargeCase {
  ProcessorKind kind;
  uint32_t clock_khz;
  uint64_t cycles_per_charge;
  int charges;
  Nanos machine_time;
};

// The same work split into many charges costs exactly what one charge of it
// does: fractions of a nanosecond are carried, not dropped.
TEST(ComputeTest, VirtualTimeOfAFixedAmountOfWorkIsExact) {
  const ChargeCase cases[] = {
      {ProcessorKind::k486, 66'000, 66'000'000, 1, kSecond},
      {ProcessorKind::k486, 66'000, 66'000, 1'000, kSecond},
      {ProcessorKind::k386, 33'000, 66'000'000, 1, 4 * kSecond},
      {ProcessorKind::k286, 12'000, 66'000'000, 1, 16'500 * kMillisecond},
      // 8 cycles of 1/4.77 us each per 486 cycle: 4770 of them take 8 ms.
      {ProcessorKind::k8086, 4'770, 1, 4'770, 8 * kMillisecond},
      // Half a nanosecond a cycle at 2 GHz.
      {ProcessorKind::k486, 2'000'000, 1, 5, 2},
  };
  for (const ChargeCase& c : cases) {
    Machine machine{std::make_unique<VirtualClock>()};
    machine.SetProcessor({c.kind, c.clock_khz});
    for (int i = 0; i < c.charges; ++i) machine.Compute(c.cycles_per_charge);
    EXPECT_EQ(machine.Now(), c.machine_time)
        << c.clock_khz << " kHz, " << c.charges << " charges";
  }
}

// A device with an event every `period`, recording when it was brought to
// each one.
class Metronome final : public TimedDevice {
 public:
  explicit Metronome(Nanos period) : period_(period) {}
  Nanos NextEvent(Nanos now) override { return (now / period_ + 1) * period_; }
  void Advance(Nanos now) override {
    if (now / period_ > beats_seen_) {
      beats_seen_ = now / period_;
      beat_times.push_back(now);
    }
  }
  std::vector<Nanos> beat_times;

 private:
  Nanos period_;
  Nanos beats_seen_ = 0;
};

TEST(ComputeTest, ALongChargeStepsThroughEveryDeviceEventOnItsWay) {
  Machine machine{std::make_unique<VirtualClock>()};
  Metronome metronome(7 * kMillisecond);
  machine.AttachTimed(&metronome);
  machine.Compute(66'000 * 30);  // 30 ms on the 486 at 66 MHz
  machine.DetachTimed(&metronome);
  EXPECT_EQ(machine.Now(), 30 * kMillisecond);
  EXPECT_EQ(metronome.beat_times,
            (std::vector<Nanos>{7 * kMillisecond, 14 * kMillisecond,
                                21 * kMillisecond, 28 * kMillisecond}));
}

Nanos ProcessCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return Nanos(t.tv_sec) * kSecond + t.tv_nsec;
}

class RealClockComputeTest : public ::testing::Test {
 protected:
  Machine machine{std::make_unique<RealClock>()};
};

// Whether the work comes as one charge or as many small ones, the host
// sleeps through the time it is charged instead of spinning.
TEST_F(RealClockComputeTest, ChargedTimeIsSleptOff) {
  struct Split {
    uint64_t cycles_per_charge;
    int charges;
  };
  // 200 ms of work on the 486 at 66 MHz.
  for (Split split : {Split{13'200'000, 1}, Split{660, 20'000}}) {
    Nanos wall_start = machine.Now();
    Nanos cpu_start = ProcessCpuTime();
    machine.Poll();
    for (int i = 0; i < split.charges; ++i) machine.Compute(split.cycles_per_charge);
    machine.Poll();
    Nanos wall = machine.Now() - wall_start;
    Nanos cpu = ProcessCpuTime() - cpu_start;
    EXPECT_GE(wall, 200 * kMillisecond) << split.charges << " charges";
    EXPECT_LT(cpu, wall / 4) << split.charges << " charges";
  }
}

// Host time lost to a slow stretch is not made up by later work.
TEST_F(RealClockComputeTest, WorkAfterASlowStretchStillTakesItsTime) {
  machine.Poll();
  Nanos busy_until = machine.Now() + 30 * kMillisecond;
  while (machine.Now() < busy_until) {
  }
  Nanos start = machine.Now();
  machine.Compute(660'000);  // 10 ms, already used up by the host
  machine.Compute(660'000);  // 10 ms more
  EXPECT_GE(machine.Now() - start, 10 * kMillisecond);
}

TEST_F(RealClockComputeTest, StopRequestEndsAProgramThatOnlyComputes) {
  struct Stopped {};
  machine.SetStopHook([] { throw Stopped{}; });
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    machine.RequestStop();
  });
  bool stopped = false;
  try {
    // Charges far below what is slept off at once: 10 us each, 5 s in all.
    for (int i = 0; i < 500'000; ++i) machine.Compute(660);
  } catch (const Stopped&) {
    stopped = true;
  }
  closer.join();
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace pc
