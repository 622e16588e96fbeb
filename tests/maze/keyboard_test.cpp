// The maze's keyboard handler driven by the machine's keyboard controller,
// and its mouse calls with and without a driver.
#include "maze/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "maze/program_state.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "tests/bios/bios_fixture.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using pc::ScanKey;

class KeyboardTest : public ::testing::Test {
 protected:
  // Runs `body` as the program would after its start-up installed the
  // handler.
  int Run(const std::function<void()>& body) {
    return pc_.RunAsProgram([&] {
      KeyboardSetUp();
      InstallKeyboard();
      body();
    });
  }
  pc::KeyboardInput& Keys() { return pc_.pc().bios().keyboard(); }
  // Lets the controller hand over the bytes of the keys pressed so far.
  static void Settle() {
    for (int i = 0; i < 4; ++i) rt::Idle();
  }
  void At(pc::Nanos t, std::function<void()> action) {
    scheduled_.push_back(
        std::make_unique<pc::testing::AtTime>(pc_.machine(), t, std::move(action)));
  }
  pc::Nanos Now() { return pc_.machine().Now(); }

  pctest::TestPc pc_;
  std::vector<std::unique_ptr<pc::testing::AtTime>> scheduled_;
};

TEST_F(KeyboardTest, TheTableFollowsEveryPressAndRelease) {
  struct Step {
    ScanKey key;
    bool press;
    uint8_t entry, expected;
  };
  // The grey keys arrive with an E0h prefix: they read as their keypad
  // twins, and the prefix writes 0 to entry 60h.
  const Step steps[] = {
      {ScanKey::Left, true, kLeft, 0x80},
      {ScanKey::LeftAlt, true, kAlt, 0x80},
      {ScanKey::Keypad8, true, kUp, 0x80},
      {ScanKey::Keypad8, false, kUp, 0},
      {ScanKey::Up, true, kUp, 0x80},
      {ScanKey::Up, false, kUp, 0},
      {ScanKey::LeftAlt, false, kAlt, 0},
      {ScanKey::Left, false, kLeft, 0},
  };
  Run([&] {
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "key " << int(s.key) << (s.press ? " down" : " up"));
      KeyDown[0x60] = 0x80;
      s.press ? Keys().Press(s.key) : Keys().Release(s.key);
      Settle();
      EXPECT_EQ(KeyDown[s.entry], s.expected);
      EXPECT_EQ(AnyKeyDown, s.expected) << "the last event decides, other keys held or not";
      const bool prefixed = (int(s.key) >> 8) == 0xE0;
      EXPECT_EQ(KeyDown[0x60], prefixed ? 0 : 0x80);
    }
    EXPECT_FALSE(rt::KeyPressed()) << "no character reaches the BIOS buffer";
  });
}

TEST_F(KeyboardTest, AKeyEndsABlankedScreen) {
  Run([&] {
    rt::OutPort(0x3C4, 1);
    rt::OutPort(0x3C5, rt::InPort(0x3C5) | 0x20);
    Keys().Press(ScanKey::A);
    Settle();
    rt::OutPort(0x3C4, 1);
    EXPECT_EQ(rt::InPort(0x3C5) & 0x20, 0);
  });
}

TEST_F(KeyboardTest, WaitKeyPressReturnsAfterTheReleaseOfItsKey) {
  constexpr pc::Nanos ms = pc::kMillisecond;
  struct Case {
    const char* what;
    bool held_before;
    pc::Nanos press, release;  // Esc, from the call
  };
  const Case cases[] = {
      {"pressed and released during the wait", false, 100 * ms, 300 * ms},
      {"already down at the call", true, 0, 200 * ms},
      {"other keys first", false, 400 * ms, 600 * ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run([&] {
      if (c.held_before) {
        Keys().Press(ScanKey::Escape);
        Settle();
      }
      const pc::Nanos start = Now();
      if (!c.held_before) At(start + c.press, [&] { Keys().Press(ScanKey::Escape); });
      At(start + c.release, [&] { Keys().Release(ScanKey::Escape); });
      At(start + 50 * ms, [&] { Keys().Press(ScanKey::Space); });
      At(start + 80 * ms, [&] { Keys().Release(ScanKey::Space); });
      WaitKeyPress(kEsc);
      EXPECT_GE(Now(), start + c.release);
      EXPECT_LT(Now(), start + c.release + 100 * ms);
      EXPECT_EQ(KeyDown[kEsc], 0);
    });
    scheduled_.clear();
  }
}

// The pause: a release leaves AnyKeyDown at 0 with other keys held, and
// the wait ends with the next press.
TEST_F(KeyboardTest, WaitAnyKeyEndsWithTheNextPressAfterARelease) {
  Run([&] {
    Keys().Press(ScanKey::Left);
    Keys().Press(ScanKey::P);
    Keys().Release(ScanKey::P);
    Settle();
    ASSERT_EQ(KeyDown[kLeft], 0x80);
    ASSERT_EQ(AnyKeyDown, 0);
    const pc::Nanos press = Now() + 250 * pc::kMillisecond;
    At(press, [&] { Keys().Press(ScanKey::Right); });
    WaitAnyKey();
    EXPECT_GE(Now(), press);
    EXPECT_EQ(KeyDown[kRight], 0x80);
  });
}

TEST_F(KeyboardTest, TheExitHookGivesTheKeyboardBackToDosAfterAFatalError) {
  pc::FarPtr original, installed;
  const int code = pc_.RunAsProgram([&] {
    original = rt::GetIntVec(9);
    KeyboardSetUp();
    InstallKeyboard();
    installed = rt::GetIntVec(9);
    FatalError("\"Worms\" array full!");
  });
  EXPECT_EQ(code, 1);
  EXPECT_NE(installed, original);
  pc_.RunAsProgram([&] {
    EXPECT_EQ(rt::GetIntVec(9), original);
    Keys().Press(ScanKey::A);
    Keys().Release(ScanKey::A);
    Settle();
    ASSERT_TRUE(rt::KeyPressed());
    EXPECT_EQ(rt::ReadKey(), 'a');
  });
}

// A program of its own on a PC built for the case: with a mouse, with the
// driver but no mouse, and with nothing behind interrupt 33h at all.
TEST(MouseTest, TheRightButtonReadsUpWithoutAMouse) {
  enum class Driver { kMouse, kNoMouse, kNullVector };
  struct Case {
    Driver driver;
    bool present;
  };
  const Case cases[] = {{Driver::kMouse, true}, {Driver::kNoMouse, false},
                        {Driver::kNullVector, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.driver));
    pc::PcConfig config;
    config.mouse_present = c.driver == Driver::kMouse;
    pc::Pc pc(config);
    const uint16_t psp = pc.dos().CreateProgramBlock("", 0x40, "TEST");
    ASSERT_NE(psp, 0);
    rt::Bind(&pc.machine(), psp);
    rt::RunAsProgram([&] {
      if (c.driver == Driver::kNullVector) rt::SetIntVec(0x33, {});
      EXPECT_EQ(MouseReset(), c.present);
      pc.mouse().SetButtons(pc::Mouse::kRightButton);
      EXPECT_EQ(MouseRightButton(), c.present);
      pc.mouse().SetButtons(pc::Mouse::kLeftButton);
      EXPECT_FALSE(MouseRightButton());
    });
    pc.dos().EndProgramBlock(psp);
  }
}

}  // namespace
