/*
 * Checks the runtime's console, keyboard, clock, speaker and random numbers against the simulated
 * PC beneath them. The tests call the runtime on one side and look at the machine on the other:
 * video memory, the BIOS keyboard, machine time and a speaker sink. Delay moves machine time on,
 * which lets pending key codes arrive and a sound last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/scan_key.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

class DevicesTest : public ::testing::Test {
 protected:
  pctest::TestPc machine;
};

TEST_F(DevicesTest, OutputAlsoReachesTheTextScreen) {
  rt::Write("Hi");
  // A text cell is a character byte and an attribute byte, so the second letter is at offset 2.
  EXPECT_EQ(rt::PeekB(0xB800, 0), 'H');
  EXPECT_EQ(rt::PeekB(0xB800, 2), 'i');
}

TEST_F(DevicesTest, ReadKeyGivesExtendedKeysAsZeroThenScanCode) {
  EXPECT_FALSE(rt::KeyPressed());
  auto& keyboard = machine.pc().bios().keyboard();
  keyboard.Press(pc::ScanKey::A);
  keyboard.Release(pc::ScanKey::A);
  keyboard.Press(pc::ScanKey::F1);
  keyboard.Release(pc::ScanKey::F1);
  rt::Delay(50);  // lets the keyboard deliver its scan codes
  ASSERT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 'a');
  EXPECT_EQ(rt::ReadKey(), 0);
  EXPECT_TRUE(rt::KeyPressed());  // the scan code is still to come
  EXPECT_EQ(rt::ReadKey(), 0x3B);
  EXPECT_FALSE(rt::KeyPressed());
}

TEST_F(DevicesTest, DelayAndTicksFollowMachineTime) {
  pc::Nanos start = machine.machine().Now();
  uint32_t ticks = rt::TickCount();
  rt::Delay(1000);
  pc::Nanos waited = machine.machine().Now() - start;
  EXPECT_GE(waited, 1000 * pc::kMillisecond);
  EXPECT_LT(waited, 1100 * pc::kMillisecond);
  // The BIOS timer ticks about 18.2 times a second, and a difference of whole ticks can be off by
  // one.
  EXPECT_NEAR(double(rt::TickCount() - ticks), 18.2, 1.0);
}

class SpeakerLog final : public pc::SpeakerSink {
 public:
  void OnSpeaker(const pc::SpeakerChange& change) override {
    changes.push_back(change);
  }
  std::vector<pc::SpeakerChange> changes;
};

TEST_F(DevicesTest, SoundAndNoSoundDriveTheSpeaker) {
  SpeakerLog log;
  machine.pc().bios().SetSpeakerSink(&log);
  rt::Sound(440);
  rt::Delay(10);
  rt::NoSound();
  rt::Delay(10);
  // The log is a local of this test while the machine lives in the fixture, so the pointer is
  // taken back before the log goes.
  machine.pc().bios().SetSpeakerSink(nullptr);
  ASSERT_FALSE(log.changes.empty());
  bool sounded = false;
  for (const auto& change : log.changes) {
    if (change.on) {
      sounded = true;
      EXPECT_NEAR(change.frequency, 440.0, 0.5);
    }
  }
  EXPECT_TRUE(sounded);
  EXPECT_FALSE(log.changes.back().on);
}

TEST_F(DevicesTest, RandomStaysInRangeAndRepeatsForTheSameSeed) {
  EXPECT_EQ(rt::Random(0), 0);
  rt::Randomize();
  std::vector<uint16_t> first;
  for (int i = 0; i < 1000; ++i) first.push_back(rt::Random(6));
  std::vector<int> counts(6);
  for (uint16_t v : first) {
    ASSERT_LT(v, 6);
    ++counts[v];
  }
  // An even spread gives about 167 of each value; 100 is a loose lower bound.
  for (int count : counts) EXPECT_GT(count, 100);
  rt::Randomize();  // same virtual time of day: same sequence
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rt::Random(6), first[i]);
  EXPECT_EQ(rt::ProcessorClass(), 2);
}

}  // namespace
