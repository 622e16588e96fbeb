#include <gtest/gtest.h>

#include "platform/bios/bios_data_area.h"
#include "tests/bios/bios_fixture.h"

namespace pc::testing {
namespace {

TEST_F(BiosTest, DataAreaAndModelByteAfterStart) {
  Memory& m = machine.memory();
  EXPECT_EQ(m.Read8(0xFFFFE), 0xFC);
  EXPECT_EQ(Call(0x12, 0).ax, 640);
  EXPECT_EQ(Call(0x11, 0).ax, m.Read16(0x410));
  EXPECT_EQ(m.Read16(0x41A), 0x1E);
  EXPECT_EQ(m.Read16(0x41C), 0x1E);
  EXPECT_EQ(m.Read32(0x46C), 0u);
}

// 1,193,182 / 65,536 = 18.2 ticks per second; every tick reaches the user
// hook at interrupt 1Ch, which chains to the BIOS default.
TEST_F(BiosTest, TickRateCountAndUserHookChaining) {
  int hook_calls = 0;
  FarPtr previous = machine.Vector(0x1C);
  Hook(0x1C, [&](Registers& r) {
    ++hook_calls;
    machine.CallFar(previous, r);
  });
  RunUntil(kSecond);
  EXPECT_EQ(bios.TickCount(), 18u);
  EXPECT_EQ(hook_calls, 18);
  RunUntil(10 * kSecond);
  EXPECT_EQ(bios.TickCount(), 182u);
  Registers r = Call(0x1A, 0x0000);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 182);
}

TEST_F(BiosTest, TickFallsAtExactMachineTime) {
  // Tick 1 is due 65536 timer clocks after start: 54,925,401 ns.
  RunUntil(54'925'400);
  EXPECT_EQ(bios.TickCount(), 0u);
  RunUntil(54'925'402);
  EXPECT_EQ(bios.TickCount(), 1u);
}

TEST_F(BiosTest, ReprogrammedChannel0ChangesTickRate) {
  machine.Out8(0x43, 0x36);
  machine.Out8(0x40, 1193 & 0xFF);  // about 1000 Hz
  machine.Out8(0x40, 1193 >> 8);
  RunUntil(kSecond);
  EXPECT_EQ(bios.TickCount(), 1000u);
}

TEST_F(BiosTest, TickCountWrapsAtMidnightAndSetsFlagOnce) {
  bios.SetTickCount(0x1800AF);
  RunUntil(60 * kMillisecond);
  Registers r = Call(0x1A, 0x0000);
  EXPECT_EQ((uint32_t{r.cx} << 16) | r.dx, 0u);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(Call(0x1A, 0x0000).al(), 0);
}

class EventWaitTest : public BiosTest {
 protected:
  static constexpr uint32_t kFlag = 0x5000 * 16 + 0x10;  // 5000:0010
  Registers Start(uint32_t microseconds) {
    Registers r;
    r.ax = 0x8300;
    r.cx = uint16_t(microseconds >> 16);
    r.dx = uint16_t(microseconds);
    r.es = 0x5000;
    r.bx = 0x0010;
    machine.Interrupt(0x15, r);
    return r;
  }
  uint8_t Flag() { return machine.memory().Read8(kFlag); }
};

TEST_F(EventWaitTest, SetsBit7OnceTheTimeHasPassed) {
  machine.memory().Write8(kFlag, 0x01);
  EXPECT_FALSE(Start(100'000).carry());  // 100 ms, longer than a tick
  RunUntil(100 * kMillisecond - 1);
  EXPECT_EQ(Flag(), 0x01);
  RunUntil(100 * kMillisecond);
  EXPECT_EQ(Flag(), 0x81);  // other bits stay
}

TEST_F(EventWaitTest, RefusedWhilePendingAndCancelStopsIt) {
  EXPECT_FALSE(Start(40'000).carry());
  EXPECT_TRUE(Start(40'000).carry());
  EXPECT_FALSE(Call(0x15, 0x8301).carry());
  RunUntil(200 * kMillisecond);
  EXPECT_EQ(Flag(), 0);
  EXPECT_FALSE(Start(1'000).carry());  // a new one is accepted
  RunUntil(202 * kMillisecond);
  EXPECT_EQ(Flag(), 0x80);
}

TEST_F(BiosTest, WaitFunctionIdlesForTheGivenTime) {
  Registers r = Call(0x15, 0x8600, 0x0001, 0x0000);  // 65,536 us
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(machine.Now(), 65'536 * kMicrosecond);
  EXPECT_EQ(bios.TickCount(), 1u);  // the tick came during the wait
}

TEST_F(BiosTest, UnknownFunctionsOfInterrupt15FailWithAh86) {
  Registers r = Call(0x15, 0x4100);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ah(), 0x86);
  r = Call(0x15, 0xC000);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(machine.memory().Read8(MakeFarPtr(r.es, uint16_t(r.bx + 2))), 0xFC);
}

class RecordingSpeaker final : public SpeakerSink {
 public:
  void OnSpeaker(const SpeakerChange& change) override { log.push_back(change); }
  std::vector<SpeakerChange> log;
};

// The tone sequence a program makes for a 1 kHz beep: channel 2 in mode 3
// with a divisor loaded low byte then high byte, then the gate opened and
// closed through port 61h.
TEST_F(BiosTest, SpeakerLogFollowsDivisorAndGate) {
  RecordingSpeaker speaker;
  bios.SetSpeakerSink(&speaker);
  auto tone = [&](uint16_t divisor) {
    machine.Out8(0x43, 0xB6);
    machine.Out8(0x42, divisor & 0xFF);
    machine.Out8(0x42, divisor >> 8);
  };
  tone(1193);
  EXPECT_TRUE(speaker.log.empty());  // gate still closed
  RunUntil(10 * kMillisecond);
  machine.Out8(0x61, machine.In8(0x61) | 0x03);
  RunUntil(60 * kMillisecond);
  tone(5966);  // the same tone again would not be a change
  RunUntil(70 * kMillisecond);
  machine.Out8(0x61, machine.In8(0x61) & 0xFC);
  machine.Out8(0x61, machine.In8(0x61) | 0x02);  // data without gate: silent
  ASSERT_EQ(speaker.log.size(), 3u);
  EXPECT_EQ(speaker.log[0], (SpeakerChange{10 * kMillisecond, 1193182.0 / 1193, true}));
  EXPECT_EQ(speaker.log[1], (SpeakerChange{60 * kMillisecond, 1193182.0 / 5966, true}));
  EXPECT_EQ(speaker.log[2], (SpeakerChange{70 * kMillisecond, 0, false}));
}

TEST_F(BiosTest, CounterLatchReadsChannel0Count) {
  RunUntil(27'462'700);  // half a tick period: 32768 clocks
  machine.Out8(0x43, 0x00);
  uint16_t count = machine.In8(0x40);
  count |= machine.In8(0x40) << 8;
  EXPECT_NEAR(count, 32768, 1);
}

}  // namespace
}  // namespace pc::testing
