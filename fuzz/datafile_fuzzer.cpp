// The data-file reader on arbitrary files: the table decoder and the bitwise
// walk read the same file with the same calls and must agree on every byte
// and counter; the host reader walks the file both ways. Nothing may read
// outside the record's buffer or node pool.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/datafile_core.h"
#include "tools/huc/huc_reader.h"

namespace {

struct Reader {
  std::unique_ptr<datafile::DataFileCore> df = std::make_unique<datafile::DataFileCore>();
  datafile::MemorySource src;
  Reader(const uint8_t* data, size_t size) : src(data, size) { datafile::StartReading(*df, src); }
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void ExpectSame(Reader& a, Reader& b) {
  Check(a.df->BitsRead == b.df->BitsRead && a.df->BitsLeft == b.df->BitsLeft &&
        a.df->BufferPos == b.df->BufferPos && a.df->BufferCount == b.df->BufferCount &&
        a.df->RunCount == b.df->RunCount && a.src.pos == b.src.pos &&
        a.df->Compressed == b.df->Compressed && a.df->DataSize == b.df->DataSize);
}

// Read sizes that cross block boundaries in varying places.
constexpr uint32_t kPieces[] = {1, 7, 300, 513, 2, 1100, 65};
// Enough to pass several blocks and members; the bitwise walk is slow.
constexpr size_t kMaxDecoded = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader fast(data, size), ref(data, size);
  std::vector<uint8_t> a, b;
  size_t decoded = 0;
  for (size_t step = 0; decoded < kMaxDecoded && !datafile::EndOfDataFile(*fast.df, fast.src); ++step) {
    const uint32_t n = kPieces[step % std::size(kPieces)];
    decoded += n;
    a.resize(n);
    b.resize(n);
    datafile::ReadDataBytes(*fast.df, fast.src, a.data(), n);
    for (auto& byte : b) byte = datafile::ReadDataByteBitwise(*ref.df, ref.src);
    Check(a == b);
    ExpectSame(fast, ref);
    Check(datafile::EndOfDataFile(*fast.df, fast.src) == datafile::EndOfDataFile(*ref.df, ref.src));
    if (!fast.df->Compressed || datafile::EndOfMemberData(*fast.df)) {
      datafile::StartNextMember(*fast.df, fast.src);
      datafile::StartNextMember(*ref.df, ref.src);
      ExpectSame(fast, ref);
    }
  }
  huc::Unpack({data, size}, huc::Walk::kMembers);
  huc::Unpack({data, size}, huc::Walk::kSpriteRecords);
  return 0;
}
