// The reader on files of the test machine: the same walk as on memory,
// the status rules of opening and closing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/datafile.h"
#include "platform/runtime/runtime.h"
#include "tests/datafile/member_builder.h"
#include "tests/support/test_pc.h"
#include "tools/huc/huc_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets its own TestPc. DataFileStatus is a global of the engine that keeps its value
// from one call to the next, so SetUp clears it; otherwise an error left by one test would decide
// what the next one sees.
class FileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::DataFileStatus = 0; }
  void Write(const std::string& name, const Bytes& bytes) {
    machine.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  // Hands back the record even when the open failed and checks nothing itself, so a test must look
  // at DataFileStatus and rt::IOResult() before it relies on the file.
  std::unique_ptr<engine::DataFile> Open(const std::string& name) {
    auto df = std::make_unique<engine::DataFile>();
    engine::AssignDataFile(*df, name);
    engine::OpenDataFile(*df);
    return df;
  }
  pctest::TestPc machine;
};

// Several members of every kind, read in random pieces through the run
// time and, side by side, from memory: bytes, counters and end tests agree.
TEST_F(FileReaderTest, FileWalkEqualsTheMemoryWalk) {
  std::mt19937 rng(5);
  std::vector<Bytes> parts;
  Bytes file;
  for (int i = 0; i < 6; ++i) {
    // Each part has 300 to 2299 bytes. Odd parts draw on all 256 byte values, even ones on just
    // six, which gives code trees of very different sizes.
    Bytes part(300 + rng() % 2000);
    for (auto& b : part) b = static_cast<uint8_t>(rng() % (i % 2 ? 256 : 6));
    // The last part goes in without a header, so the walk also has to cross from a compressed
    // member into plain data.
    const Bytes member = i == 5 ? part : huc::PackCompressedMember(part);
    file.insert(file.end(), member.begin(), member.end());
    parts.push_back(part);
  }
  Write("WALK.DAT", file);
  auto df = Open("WALK.DAT");
  ASSERT_EQ(rt::IOResult(), 0);
  ASSERT_EQ(engine::DataFileStatus, 0);
  auto mem = std::make_unique<datafile::DataFileCore>();
  datafile::MemorySource src(file.data(), file.size());
  datafile::StartReading(*mem, src);

  // The engine reads into machine memory, the twin into a host vector. 4096 bytes are enough
  // because a piece has at most 1499.
  const pc::FarPtr block = rt::GetMem(4096);
  for (size_t i = 0; i < parts.size(); ++i) {
    for (size_t done = 0; done < parts[i].size();) {
      // A piece may be 0 bytes long: then `done` stays put, both readers must still agree, and the
      // loop draws another length.
      const uint16_t n = static_cast<uint16_t>(std::min<size_t>(parts[i].size() - done, rng() % 1500));
      uint8_t* into_machine = rt::HostPtr(block);
      engine::ReadDataBytes(*df, into_machine, n);
      Bytes expected(n);
      // Both readers must be moved by the same n in every round; the counter comparisons below
      // mean nothing once they are out of step.
      datafile::ReadDataBytes(*mem, src, expected.data(), n);
      ASSERT_EQ(Bytes(into_machine, into_machine + n), expected);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), parts[i].begin() + done));
      ASSERT_EQ(df->BitsRead, mem->BitsRead);
      ASSERT_EQ(df->BufferPos, mem->BufferPos);
      ASSERT_EQ(df->BufferCount, mem->BufferCount);
      ASSERT_EQ(engine::EndOfDataFile(*df), datafile::EndOfDataFile(*mem, src));
      done += n;
    }
    EXPECT_EQ(engine::EndOfMemberData(*df), datafile::EndOfMemberData(*mem));
    if (i + 1 < parts.size()) {
      engine::StartNextMember(*df);
      datafile::StartNextMember(*mem, src);
      // The size comes from the member just entered, so this shows that both readers took up the
      // same new start.
      EXPECT_EQ(engine::DataFileSize(*df), mem->DataSize);
    }
  }
  EXPECT_TRUE(engine::EndOfDataFile(*df));
  EXPECT_EQ(rt::IOResult(), 0);
  engine::CloseDataFile(*df);
  EXPECT_EQ(engine::DataFileStatus, 0);
}

TEST_F(FileReaderTest, EmptyFileOpensAsEmptyPlainData) {
  // There is no header to read here, yet the open must not treat the short read as an error.
  Write("EMPTY.DAT", {});
  auto df = Open("EMPTY.DAT");
  EXPECT_EQ(rt::IOResult(), 0);
  EXPECT_EQ(engine::DataFileStatus, 0);
  EXPECT_FALSE(df->Compressed);
  EXPECT_EQ(engine::DataFileSize(*df), 0);
  EXPECT_TRUE(engine::EndOfDataFile(*df));
  engine::CloseDataFile(*df);
  EXPECT_EQ(engine::DataFileStatus, 0);
}

TEST_F(FileReaderTest, ReadsOneByteAtATime) {
  // The tree tokens are 00 (left), 10 (value 0), 01 (right), 10 (value 1) and 11 (end), so value 0
  // has code 0 and value 1 has code 1. The data bits 0110 then give 0, 1, 1, 0.
  Write("W.DAT", datafile_test::MemberFromBits(4, "0010 0110 11  0110"));
  auto df = Open("W.DAT");
  Bytes got;
  while (!engine::EndOfMemberData(*df)) got.push_back(engine::ReadDataByte(*df));
  EXPECT_EQ(got, (Bytes{0, 1, 1, 0}));
}

TEST_F(FileReaderTest, FailedOpenLeavesItsErrorsAndCloseDoesNothing) {
  auto df = Open("MISSING.DAT");
  EXPECT_EQ(engine::DataFileStatus, engine::kDataFileOpenFailed);
  EXPECT_FALSE(df->OpenForReading);
  // The record was not opened, so the close replaces the open failure in DataFileStatus with the
  // not-open status and leaves the run time's error alone.
  engine::CloseDataFile(*df);
  EXPECT_EQ(engine::DataFileStatus, engine::kDataFileNotOpen);
  // The open's own error is still pending for the caller.
  EXPECT_NE(rt::IOResult(), 0);
}

TEST_F(FileReaderTest, CloseWaitsForAnUnhandledStatusAndReportsAClosedFile) {
  // A compressed member is needed: its code tree brings NodeCount above 1, which shows below
  // whether a close released it.
  Write("C.DAT", huc::PackCompressedMember(Bytes(100, 3)));
  auto df = Open("C.DAT");
  engine::DataFileStatus = 255;  // an error the caller has not handled
  engine::CloseDataFile(*df);
  EXPECT_TRUE(df->File.is_open);
  EXPECT_GT(df->NodeCount, 1);

  // With the status cleared, the same call on the same record now closes the file.
  engine::DataFileStatus = 0;
  engine::CloseDataFile(*df);
  EXPECT_EQ(engine::DataFileStatus, 0);
  EXPECT_FALSE(df->File.is_open);
  EXPECT_EQ(df->NodeCount, 1);  // the code tree is released

  engine::CloseDataFile(*df);  // closed already: I/O error 103
  EXPECT_EQ(engine::DataFileStatus, engine::kDataFileNotOpen);
}

}  // namespace
