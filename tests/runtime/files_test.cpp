/*
 * Checks the runtime's file calls on a disk file of ten digits, and the bytes that pass through
 * standard output and the command tail. A file call that fails leaves its code pending, and
 * IOResult hands the code over and clears it. The tests therefore read IOResult after the steps
 * they judge, before going on to the next open.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { machine.WriteFile("data.bin", "0123456789"); }
  pctest::TestPc machine;
};

TEST_F(FilesTest, ReadsSeeksAndSizesAnOpenFile) {
  rt::File f;
  rt::Assign(f, "DATA.BIN");
  rt::Reset(f);
  ASSERT_EQ(rt::IOResult(), 0);
  EXPECT_EQ(rt::FileSize(f), 10u);
  rt::Seek(f, 4);
  char bytes[4] = {};
  rt::BlockRead(f, bytes, 4);
  EXPECT_EQ(std::string(bytes, 4), "4567");
  EXPECT_EQ(rt::FilePos(f), 8u);
  // A short read reports its count, or is error 100 without one.
  uint16_t delivered = 99;
  // Bytes 8 and 9 are all that is left, so 2 of 4 arrive.
  rt::BlockRead(f, bytes, 4, &delivered);
  EXPECT_EQ(delivered, 2);
  EXPECT_EQ(rt::IOResult(), 0);
  rt::BlockRead(f, bytes, 1);
  EXPECT_EQ(rt::IOResult(), 100);
  rt::Close(f);
  EXPECT_EQ(rt::IOResult(), 0);
}

TEST_F(FilesTest, ReadIntoMachineMemoryCrossesTheTransferBufferSize) {
  std::string big(3000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  machine.WriteFile("big.dat", big);
  rt::File f;
  rt::Assign(f, "big.dat");
  rt::Reset(f);
  std::string host(3000, '\0');
  rt::BlockRead(f, host.data(), 3000);
  EXPECT_EQ(host, big);
  // Rewinds, so that the same bytes now go to a block in machine memory.
  rt::Seek(f, 0);
  pc::FarPtr block = rt::GetMem(3000);
  rt::BlockRead(f, block, 3000);
  std::string machine_copy(3000, '\0');
  rt::Mem().CopyOut(machine_copy.data(), block.Linear(), 3000);
  EXPECT_EQ(machine_copy, big);
  EXPECT_EQ(rt::IOResult(), 0);
}

TEST_F(FilesTest, PendingErrorBlocksFileCallsUntilRead) {
  rt::File missing, present;
  rt::Assign(missing, "NOPE.BIN");
  rt::Assign(present, "DATA.BIN");
  rt::Reset(missing);
  rt::Reset(present);  // does nothing: error 2 is pending
  EXPECT_FALSE(present.is_open);
  EXPECT_EQ(rt::IOResult(), 2);
  EXPECT_EQ(rt::IOResult(), 0);  // reading cleared it
  rt::Reset(present);
  EXPECT_TRUE(present.is_open);
  rt::Close(present);
  rt::Close(present);
  EXPECT_EQ(rt::IOResult(), 103);  // file not open
}

TEST_F(FilesTest, OpenErrorsAreDosCodes) {
  machine.MakeDirectory("sub");
  struct Case {
    const char* name;
    // 2 is file not found, 3 path not found, 5 access denied. A wildcard is not expanded, a file
    // used as a directory is a bad path, and a directory cannot be opened as a file.
    uint16_t error;
  } cases[] = {
      {"NOPE.BIN", 2},         {"NOSUCH\\DATA.BIN", 3}, {"DATA.BIN\\X", 3},
      {"SUB", 5},              {"D*.BIN", 2},           {"A:DATA.BIN", 3},
      {"", 2},
  };
  for (const Case& c : cases) {
    rt::File f;
    rt::Assign(f, c.name);
    rt::Reset(f);
    EXPECT_EQ(rt::IOResult(), c.error) << c.name;
    EXPECT_FALSE(f.is_open) << c.name;
  }
}

TEST_F(FilesTest, TooManyOpenFilesIsError4) {
  std::vector<rt::File> files(16);
  uint16_t last = 0;
  for (rt::File& f : files) {
    rt::Assign(f, "DATA.BIN");
    rt::Reset(f);
    last = rt::IOResult();
  }
  // Handles 5..19 make 15 open files, so the sixteenth is refused.
  EXPECT_EQ(last, 4);
  EXPECT_FALSE(files.back().is_open);
  EXPECT_TRUE(files[14].is_open);  // handles 5..19
}

TEST_F(FilesTest, WriteReachesStandardOutputByteForByte) {
  // The explicit length keeps the zero byte, which would otherwise end the string.
  rt::Write(std::string("a\0b\xff", 4));
  rt::WriteLn("!");
  EXPECT_EQ(machine.TakeOutput(), std::string("a\0b\xff!\r\n", 7));
}

TEST(CommandTailTest, ComesFromTheProgramPrefix) {
  pctest::TestPcOptions options;
  options.command_tail = " -x  3\t";
  pctest::TestPc machine(options);
  EXPECT_EQ(rt::CommandTail(), " -x  3\t");
  // The prefix holds the length at 80h, the 7 characters from 81h, and a carriage return after
  // them at 88h.
  EXPECT_EQ(rt::PeekB(machine.psp(), 0x80 + 1 + 7), 0x0D);
}

}  // namespace
