/*
 * Checks where an access to the emulated first megabyte lands: in the attached video window from
 * 0xA0000 to 0xAFFFF, in host pages mapped at run time, or in plain RAM. Each test builds its own
 * Memory. Mappings take effect on accesses made after them.
 */
#include "platform/machine/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>

namespace pc {
namespace {

struct RecordingWindow final : VideoWindow {
  std::map<uint16_t, uint8_t> bytes;
  uint8_t ReadVideo(uint16_t offset) override { return bytes[offset]; }
  void WriteVideo(uint16_t offset, uint8_t value) override { bytes[offset] = value; }
};

TEST(MemoryTest, VideoWindowGoesToTheAdapter) {
  Memory memory;
  RecordingWindow window;
  memory.AttachVideoWindow(&window);
  memory.Write16(0xA0000 + 0x1234, 0xBEEF);
  EXPECT_EQ(window.bytes[0x1234], 0xEF);
  EXPECT_EQ(window.bytes[0x1235], 0xBE);
  memory.Fill(0xAFFFE, 7, 4);  // runs out of the window into plain RAM
  EXPECT_EQ(window.bytes[0xFFFF], 7);
  EXPECT_EQ(memory.Read8(0xB0000), 7);
  EXPECT_EQ(memory.Read8(0xB0001), 7);
}

TEST(MemoryTest, AddressesWrapAtOneMegabyte) {
  Memory memory;
  // 0xFFFF * 16 + 0x10 is 0x100000, one past the top, which becomes 0.
  memory.Write8(MakeFarPtr(0xFFFF, 0x0010), 0x5A);
  EXPECT_EQ(memory.Read8(0x00000), 0x5A);
}

TEST(MemoryTest, SharedWindowsShowTheSameStorage) {
  Memory memory;
  int fd = memfd_create("pages", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0x4000), 0);
  ASSERT_TRUE(memory.MapShared(0xD0000, 0x4000, fd, 0));
  ASSERT_TRUE(memory.MapShared(0xD4000, 0x4000, fd, 0));
  // Offset 0x3FFF, the last byte of either window.
  memory.Write8(0xD3FFF, 0xFF);
  EXPECT_EQ(memory.Read8(0xD7FFF), 0xFF);
  // Replaces the second window's shared pages with zeroed storage of its own, so the 0xFF
  // disappears from it.
  ASSERT_TRUE(memory.MapPrivate(0xD4000, 0x4000));
  EXPECT_EQ(memory.Read8(0xD7FFF), 0);
  close(fd);
}

TEST(MemoryTest, RemappingRefusesTheVideoWindowAndUnalignedRanges) {
  Memory memory;
  EXPECT_FALSE(memory.MapPrivate(0xA0000, 0x1000));
  EXPECT_FALSE(memory.MapPrivate(0xD0010, 0x1000));
}

}  // namespace
}  // namespace pc
