// The program state's random generator and the fatal-error report, driven
// as the program runs them.
#include <gtest/gtest.h>

#include "maze/program_state.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;

TEST(RandomTest, RotatesSubtractsAndMixesTheOlderWord) {
  RandomOld = 1;
  RandomNew = 0;
  EXPECT_EQ(Random16(), 1);  // (1 rotated left by 3) - 7, xor 0
  EXPECT_EQ(RandomOld, 0);
  EXPECT_EQ(RandomNew, 1);
  EXPECT_EQ(Random16(), 0xFFF8);  // (0 - 7) xor 1
  RandomOld = 0x8001;             // the top bit comes round to bit 2
  RandomNew = 0x00FF;
  EXPECT_EQ(Random16(), uint16_t((0x000C - 7) ^ 0x00FF));
}

TEST(RandomTest, SeedTakesTheLowWordOfTheTickCount) {
  pctest::TestPc pc;
  pc.RunAsProgram([] {
    rt::PokeW(0x40, 0x6C, 0x1234);
    rt::PokeW(0x40, 0x6E, 0x0005);
    RandomNew = 77;
    SeedRandom();
    EXPECT_EQ(TickCount(), 0x51234u);
    EXPECT_EQ(RandomOld, 0x1234);
    EXPECT_EQ(RandomNew, 0);
  });
}

// The keyboard unit restores its vector from an exit procedure; a fatal
// error must run that procedure on its way out, after the text mode is back.
TEST(FatalErrorTest, ReportsInTextModeAndRunsTheExitChain) {
  pctest::TestPc pc;
  const pc::FarPtr kForeign{0x1234, 0x5678};
  pc::FarPtr original, restored{}, installed{};
  uint8_t mode_at_exit = 0;
  const int code = pc.RunAsProgram([&] {
    pc::Registers regs;
    regs.ax = 0x0013;
    rt::Intr(0x10, regs);
    original = rt::GetIntVec(9);
    rt::SetIntVec(9, kForeign);
    rt::AddExitProc([&] {
      installed = rt::GetIntVec(9);
      rt::SetIntVec(9, original);
      restored = rt::GetIntVec(9);
      mode_at_exit = rt::PeekB(0x40, 0x49);
    });
    FatalError("Cannot load file VAULTRUN.MAP!");
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(pc.output(),
            "Cannot load file VAULTRUN.MAP!  -->\r\n"
            "Program cannot be continued, exiting to DOS...\r\n");
  EXPECT_EQ(mode_at_exit, 3);
  EXPECT_EQ(installed, kForeign);
  EXPECT_EQ(restored, original);
}

TEST(AllocateBlockTest, AnExhaustedHeapIsFatal) {
  pctest::TestPc pc;
  const int code = pc.RunAsProgram([] {
    for (;;) AllocateBlock(rt::kMaxHeapBlock);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(pc.output(),
            "Not enough memory!  -->\r\nProgram cannot be continued, exiting to DOS...\r\n");
}

}  // namespace
