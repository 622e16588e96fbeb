// Two readers over the same bytes: one through the table decoder the engine
// uses, one through the bitwise reference walk. Every step is done on both
// and every observable result compared.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/datafile_core.h"

namespace datafile_test {

struct Reader {
  std::unique_ptr<datafile::DataFileCore> df = std::make_unique<datafile::DataFileCore>();
  datafile::MemorySource src;
  explicit Reader(const std::vector<uint8_t>& file) : src(file.data(), file.size()) {
    datafile::StartReading(*df, src);
  }
  bool EndOfMember() const { return datafile::EndOfMemberData(*df); }
  bool EndOfFile() { return datafile::EndOfDataFile(*df, src); }
  void NextMember() { datafile::StartNextMember(*df, src); }
};

class TwinReader {
 public:
  explicit TwinReader(const std::vector<uint8_t>& file) : file_(file), fast_(file_), ref_(file_) {
    ExpectSameState();
  }

  // `count` bytes through ReadDataBytes and through as many bitwise reads.
  std::vector<uint8_t> Read(uint32_t count) {
    std::vector<uint8_t> fast(count), ref(count);
    datafile::ReadDataBytes(*fast_.df, fast_.src, fast.data(), count);
    for (auto& b : ref) b = datafile::ReadDataByteBitwise(*ref_.df, ref_.src);
    EXPECT_EQ(fast, ref);
    ExpectSameState();
    return fast;
  }
  void NextMember() {
    fast_.NextMember();
    ref_.NextMember();
    ExpectSameState();
  }

  Reader& fast() { return fast_; }

  void ExpectSameState() {
    const datafile::DataFileCore& a = *fast_.df;
    const datafile::DataFileCore& b = *ref_.df;
    EXPECT_EQ(a.Compressed, b.Compressed);
    EXPECT_EQ(a.DataSize, b.DataSize);
    EXPECT_EQ(a.EndBit, b.EndBit);
    EXPECT_EQ(a.BitsRead, b.BitsRead);
    EXPECT_EQ(a.BitsLeft, b.BitsLeft);
    EXPECT_EQ(a.BufferPos, b.BufferPos);
    EXPECT_EQ(a.BufferCount, b.BufferCount);
    EXPECT_EQ(a.RunCount, b.RunCount);
    EXPECT_EQ(fast_.src.pos, ref_.src.pos);
    EXPECT_EQ(fast_.EndOfMember(), ref_.EndOfMember());
    EXPECT_EQ(fast_.EndOfFile(), ref_.EndOfFile());
  }

 private:
  std::vector<uint8_t> file_;
  Reader fast_, ref_;
};

}  // namespace datafile_test
