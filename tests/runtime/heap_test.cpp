/*
 * Checks the heap's bookkeeping through MemAvail, the total free, and MaxAvail, the largest free
 * piece. Blocks are given back with the size they were asked for, and the tests compare addresses
 * and free totals before and after. The fragmentation test drains the heap first, so that only the
 * holes it makes are left to allocate from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

class HeapTest : public ::testing::Test {
 protected:
  pctest::TestPc machine;
};

// Takes every byte the heap has left.
void ExhaustHeap() {
  // Less than 8 bytes cannot hold a block, as sizes round up to 8. Requests are capped because one
  // above kMaxHeapBlock fails even with room.
  while (rt::MaxAvail() >= 8) {
    uint32_t size = std::min<uint32_t>(rt::MaxAvail(), rt::kMaxHeapBlock);
    ASSERT_FALSE(rt::GetMem(size).IsNull());
  }
}

TEST_F(HeapTest, BlocksAreRoundedToEightBytesAndNormalised) {
  uint32_t before = rt::MemAvail();
  pc::FarPtr a = rt::GetMem(1);
  pc::FarPtr b = rt::GetMem(9);
  ASSERT_FALSE(a.IsNull());
  ASSERT_FALSE(b.IsNull());
  EXPECT_LT(a.offset, 16);
  // 1 byte takes 8 and 9 bytes take 16, so b starts 8 bytes after a.
  EXPECT_EQ(b.Linear() - a.Linear(), 8u);
  EXPECT_EQ(before - rt::MemAvail(), 8u + 16u);
  // The heap lies inside the program's own memory block.
  EXPECT_GT(a.segment, machine.psp());
}

TEST_F(HeapTest, LargestBlockIsTheLimitAndLargerRequestsFail) {
  EXPECT_TRUE(rt::GetMem(rt::kMaxHeapBlock + 1).IsNull());
  EXPECT_FALSE(rt::GetMem(rt::kMaxHeapBlock).IsNull());
  EXPECT_TRUE(rt::GetMem(0).IsNull());
}

TEST_F(HeapTest, FragmentationShowsInMaxAvailButNotInMemAvail) {
  std::vector<pc::FarPtr> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(rt::GetMem(1000));
  ExhaustHeap();
  ASSERT_EQ(rt::MemAvail(), 0u);
  rt::FreeMem(blocks[0], 1000);
  rt::FreeMem(blocks[2], 1000);
  EXPECT_EQ(rt::MemAvail(), 2000u);
  EXPECT_EQ(rt::MaxAvail(), 1000u);
  EXPECT_TRUE(rt::GetMem(1001).IsNull());
  // Freeing the block between merges the three into one.
  rt::FreeMem(blocks[1], 1000);
  EXPECT_EQ(rt::MaxAvail(), 3000u);
  // 2500 rounds up to 2504, which fits the merged hole of 3000 that starts at blocks[0].
  EXPECT_EQ(rt::GetMem(2500), blocks[0]);  // first fit
}

TEST(SmallMachineHeapTest, ShortHeapGivesNullNotACrash) {
  pctest::TestPcOptions options;
  options.conventional_kib = 64;
  pctest::TestPc small(options);
  EXPECT_LT(rt::MemAvail(), 64u * 1024 - 0x1200u);  // DOS keeps the low 18K
  ExhaustHeap();
  EXPECT_TRUE(rt::GetMem(8).IsNull());
  EXPECT_EQ(rt::MemAvail(), 0u);
}

TEST_F(HeapTest, ReleaseGivesBackEverythingAllocatedAfterTheMark) {
  pc::FarPtr kept = rt::GetMem(100);
  uint32_t avail = rt::MemAvail();
  pc::FarPtr mark = rt::HeapMark();
  pc::FarPtr first = rt::GetMem(5000);
  rt::GetMem(300);
  rt::FreeMem(first, 5000);  // a hole above the mark
  rt::GetMem(64000 - 5000);
  rt::HeapRelease(mark);
  EXPECT_EQ(rt::MemAvail(), avail);
  // The hole above the mark is forgotten too: the next block starts exactly at the mark.
  EXPECT_EQ(rt::GetMem(100).Linear(), mark.Linear());
  rt::FreeMem(kept, 100);  // blocks below the mark stay valid
}

TEST_F(HeapTest, FreeingAForeignOrDoubleFreedBlockIsRunError204) {
  pc::FarPtr a = rt::GetMem(16);
  rt::GetMem(16);
  // RunAsProgram turns the run error of the second FreeMem into an exit code.
  int code = machine.RunAsProgram([&] {
    rt::FreeMem(a, 16);
    rt::FreeMem(a, 16);
  });
  EXPECT_EQ(code, 204);
  EXPECT_EQ(machine.TakeOutput(), "Runtime error 204\r\n");
}

}  // namespace
