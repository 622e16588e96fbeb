// The decoder core on memory buffers: the worked member, the run escape,
// plain members, member changes, damaged members, and the table decoder
// against the bitwise walk.
#include <gtest/gtest.h>

#include "tests/datafile/member_builder.h"
#include "tests/datafile/twin_reader.h"

namespace datafile_test {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kWorkedMember = {0x48, 0x55, 0x43, 0x04, 0x00, 0x00, 0x00,
                             0x66, 0x00, 0x00, 0x00, 0x26, 0xD8};

TEST(Decoder, WorkedMemberDecodesWithItsEndAfterTheFourthByte) {
  TwinReader r(kWorkedMember);
  EXPECT_TRUE(r.fast().df->Compressed);
  EXPECT_EQ(r.fast().df->DataSize, 4);
  EXPECT_EQ(r.fast().df->EndBit, 102);
  EXPECT_EQ(r.Read(3), (Bytes{0x00, 0x01, 0x01}));
  EXPECT_FALSE(r.fast().EndOfMember());
  EXPECT_EQ(r.Read(1), (Bytes{0x00}));
  EXPECT_TRUE(r.fast().EndOfMember());
  EXPECT_TRUE(r.fast().EndOfFile());
  EXPECT_EQ(r.Read(0), Bytes{});
}

TEST(Decoder, RunEscapesExpand) {
  struct Case {
    Bytes symbols;
    Bytes decoded;
  };
  const Case cases[] = {
      {{0x1B, 0x00}, {0x1B}},
      {{0x1B, 0x01}, {0x1B, 0x1B}},
      {{0x1B, 0x04, 0x41}, Bytes(5, 0x41)},
      {{0x1B, 0xFF, 0x07}, Bytes(256, 0x07)},
      {{0x1B, 0xFF, 0x1B}, Bytes(256, 0x1B)},
      {{0x05, 0x1B, 0x02, 0x00, 0x09}, {0x05, 0x00, 0x00, 0x00, 0x09}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.symbols));
    TwinReader r(MemberWithByteCode(static_cast<int32_t>(c.decoded.size()), c.symbols));
    EXPECT_EQ(r.Read(static_cast<uint32_t>(c.decoded.size())), c.decoded);
    EXPECT_TRUE(r.fast().EndOfMember());
  }
}

TEST(Decoder, PendingRepeatsKeepTheMemberOpenOneByteAtATime) {
  TwinReader r(MemberWithByteCode(5, {0x1B, 0x04, 0x41}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(r.fast().EndOfMember()) << i;
    EXPECT_EQ(r.Read(1), Bytes{0x41});
  }
  EXPECT_TRUE(r.fast().EndOfMember());
}

TEST(Decoder, PlainFilesAreReadAsTheyAre) {
  const Bytes short_huc = {'H', 'U', 'C', 1, 2, 0x1B, 0x05, 0x41, 9, 10};
  const Bytes escapes = {0x1B, 0x04, 0x41, 0x1B, 0x00};
  for (const Bytes& file : {short_huc, escapes}) {
    TwinReader r(file);
    EXPECT_FALSE(r.fast().df->Compressed);
    EXPECT_EQ(r.fast().df->DataSize, static_cast<int32_t>(file.size()));
    EXPECT_EQ(r.Read(static_cast<uint32_t>(file.size())), file);
    EXPECT_TRUE(r.fast().EndOfFile());
  }
}

TEST(Decoder, EmptyFileIsAnEmptyPlainMember) {
  TwinReader r(Bytes{});
  EXPECT_FALSE(r.fast().df->Compressed);
  EXPECT_EQ(r.fast().df->DataSize, 0);
  EXPECT_TRUE(r.fast().EndOfFile());
}

TEST(Decoder, TreeClosedEarlyLeavesHigherValuesWithoutCode) {
  // Value 0 -> "0", value 1 -> "10", value 2 -> "11", then token 3; the data
  // "10 11 0" gives 1, 2, 0.
  TwinReader r(MemberFromBits(3, "0010 010010 010110 11  10 11 0"));
  EXPECT_EQ(r.Read(3), (Bytes{1, 2, 0}));
  EXPECT_TRUE(r.fast().EndOfMember());
}

TEST(Decoder, NextMemberStartsAtTheFollowingByteBoundary) {
  // The worked member ends at bit 102, inside its last byte; the member of
  // 00 01 01 00 01 01 ends at bit 104, on a byte boundary.
  const Bytes on_boundary = MemberFromBits(6, "0010 0110 11  011011");
  const Bytes plain_tail = {0xAA, 0xBB};
  TwinReader r(Concat({kWorkedMember, on_boundary, kWorkedMember, plain_tail}));
  EXPECT_EQ(r.Read(4), (Bytes{0, 1, 1, 0}));
  EXPECT_EQ(r.fast().df->BitsLeft, 2);
  r.NextMember();
  EXPECT_EQ(r.Read(6), (Bytes{0, 1, 1, 0, 1, 1}));
  EXPECT_EQ(r.fast().df->BitsLeft, 8);
  EXPECT_FALSE(r.fast().EndOfFile());
  r.NextMember();
  EXPECT_EQ(r.Read(4), (Bytes{0, 1, 1, 0}));
  r.NextMember();
  EXPECT_FALSE(r.fast().df->Compressed);
  EXPECT_EQ(r.Read(2), plain_tail);
  EXPECT_TRUE(r.fast().EndOfFile());
}

TEST(Decoder, PlainChunksHandOverToACompressedMember) {
  const Bytes chunk = {1, 2, 3, 4, 5};
  TwinReader r(Concat({chunk, kWorkedMember}));
  EXPECT_EQ(r.Read(5), chunk);
  r.NextMember();
  EXPECT_TRUE(r.fast().df->Compressed);
  EXPECT_EQ(r.Read(4), (Bytes{0, 1, 1, 0}));
  EXPECT_TRUE(r.fast().EndOfFile());
}

TEST(Decoder, MemberHeaderInTheLastPartlyFilledBlock) {
  // 700 plain bytes then the worked member: its header lies in the second,
  // partly filled block of the file.
  Bytes plain(700);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  TwinReader r(Concat({plain, kWorkedMember}));
  EXPECT_EQ(r.Read(700), plain);
  r.NextMember();
  EXPECT_TRUE(r.fast().df->Compressed);
  EXPECT_EQ(r.Read(4), (Bytes{0, 1, 1, 0}));
  EXPECT_TRUE(r.fast().EndOfFile());
}

// 256 lone tokens 2: every value stored in the root, no other node.
std::string AllValuesInTheRoot() {
  std::string bits;
  for (int v = 0; v < 256; ++v) bits += "10";
  return bits;
}

TEST(Decoder, DamagedTreesYieldZeroForAMissingChild) {
  struct Case {
    const char* name;
    std::string bits;
    Bytes decoded;
    int32_t bits_after;  // BitsRead once the bytes are read
  };
  const Case cases[] = {
      // Value 0 -> "0", no code starts with 1: the 1 bits are missing
      // children, each one consumed.
      {"one-sided", "0010 11  1 0 1", {0, 0, 0}, 88 + 6 + 3},
      // No nodes at all: every bit is a missing child.
      {"empty tree", "11  1 1", {0, 0}, 88 + 2 + 2},
      // Every value as a lone token 2: all values sit in the root.
      {"all values in the root", AllValuesInTheRoot() + "01", {0, 0}, 88 + 512 + 2},
      // Codes deeper than the look-up table: value 0 -> twelve 0s, value
      // 1 -> nine 0s and a 1; ten 0s and a 1 reach a missing child below
      // the table's depth.
      {"missing child below the table",
       "00 00 00 00 00 00 00 00 00 00 00 00 10  00 00 00 00 00 00 00 00 00 01 10  11"
       "  0000000001 00000000001 000000000000 0000000001",
       {1, 0, 0, 1}, 88 + 50 + 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwinReader r(MemberFromBits(static_cast<int32_t>(c.decoded.size()), c.bits));
    EXPECT_EQ(r.Read(static_cast<uint32_t>(c.decoded.size())), c.decoded);
    EXPECT_EQ(r.fast().df->BitsRead, c.bits_after);
  }
}

TEST(Decoder, OversizedTreeIsCappedAndStaysBounded) {
  // Value 0 with a path of 2000 left steps: only the pool's nodes are made.
  std::string bits(4000, '0');
  bits += "10 11 ";
  bits += std::string(64, '0');
  TwinReader r(MemberFromBits(8, bits));
  EXPECT_EQ(r.fast().df->NodeCount, datafile::kMaxTreeNodes + 1);
  EXPECT_EQ(r.Read(8), Bytes(8, 0));
}

TEST(Decoder, DataRunningPastTheFileEndReadsOnes) {
  // Value 0 -> "0", value 1 -> "1": past the end every symbol is 1. The
  // member claims more data than its bytes hold.
  TwinReader r(MemberFromBits(5000, "0010 0110 11  0"));
  Bytes out = r.Read(5000);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[4999], 1);
}

TEST(Decoder, RecordThatIsNotOpenStoresZerosAndCountsBits) {
  datafile::DataFileCore df;
  Bytes file = kWorkedMember;
  datafile::MemorySource src(file.data(), file.size());
  Bytes out(3, 0xEE);
  datafile::ReadDataBytes(df, src, out.data(), 3);
  EXPECT_EQ(out, Bytes(3, 0));
  EXPECT_EQ(df.BitsRead, 24);
  EXPECT_EQ(df.BufferPos, 0);
  EXPECT_EQ(src.pos, 0);
}

}  // namespace
}  // namespace datafile_test
