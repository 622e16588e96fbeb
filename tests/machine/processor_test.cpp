// Machine time charged for computation and for port accesses and calls,
// on both clocks.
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

// Port accesses and calls cost their time as a debt paid once it reaches a
// millisecond: on the 486 at 66 MHz that is 4,400 accesses of 15 cycles or
// 330 interrupts of 200 cycles.
TEST(AccessCostTest, AccessesAndCallsMoveTimeAMillisecondAtATime) {
  struct Case {
    const char* what;
    Processor processor;
    bool interrupts;
    int count;
    Nanos machine_time;
  };
  const Case cases[] = {
      {"4399 port reads", {}, false, 4'399, 0},
      {"4400 port reads", {}, false, 4'400, kMillisecond},
      {"8800 port reads", {}, false, 8'800, 2 * kMillisecond},
      {"329 interrupts", {}, true, 329, 0},
      {"330 interrupts", {}, true, 330, kMillisecond},
      // 120 cycles of the 8086 at 4.77 MHz a port access: the 40th passes
      // a millisecond.
      {"40 port reads on the 8086", {ProcessorKind::k8086, 4'770}, false, 40, 1'006'289},
  };
  for (const Case& c : cases) {
    Machine machine{std::make_unique<VirtualClock>()};
    machine.SetProcessor(c.processor);
    FarPtr service{0x1234, 0x0010};
    machine.BindHostCode(service, [](Registers&) {});
    machine.SetVector(0x60, service);
    for (int i = 0; i < c.count; ++i) {
      if (c.interrupts) {
        Registers r;
        machine.Interrupt(0x60, r);
      } else {
        machine.In8(0x300);
      }
    }
    EXPECT_EQ(machine.Now(), c.machine_time) << c.what;
  }
}

// A wait that lasts longer than what is owed ends at its own time; one
// that is over before the owed work is, ends with the work.
TEST(AccessCostTest, AWaitCoversWhatIsOwedWhenItLastsLonger) {
  struct Case {
    int port_reads;
    Nanos event;
    Nanos machine_time;
  };
  const Case cases[] = {
      {100, kMillisecond, kMillisecond},           // 22.7 us owed
      {4'000, 500'000, 909'090},                   // 0.909 ms owed
  };
  for (const Case& c : cases) {
    Machine machine{std::make_unique<VirtualClock>()};
    Metronome event(c.event);
    machine.AttachTimed(&event);
    for (int i = 0; i < c.port_reads; ++i) machine.In8(0x300);
    machine.Idle();
    machine.DetachTimed(&event);
    EXPECT_EQ(machine.Now(), c.machine_time) << c.port_reads << " port reads";
  }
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
