// Decoding throughput of the data-file reader on a sprite-like corpus,
// against zlib's inflate of the same corpus (level 9), and the bitwise
// reference walk. Figures are decoded bytes per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "bench/datafile/sprite_corpus.h"
#include "engine/datafile_core.h"
#include "tools/huc/huc_writer.h"

namespace {

constexpr size_t kCorpusBytes = 4 << 20;
constexpr uint16_t kLargestRead = 65535;  // the reader's count is 16-bit

// Built on the first call and kept until the program ends, so the references handed out stay
// valid.
const std::vector<uint8_t>& Corpus() {
  static const std::vector<uint8_t> corpus = datafile_bench::SpriteCorpus(kCorpusBytes);
  return corpus;
}

const std::vector<uint8_t>& PackedCorpus() {
  static const std::vector<uint8_t> packed = huc::PackCompressedMember(Corpus());
  return packed;
}

const std::vector<uint8_t>& DeflatedCorpus() {
  static const std::vector<uint8_t> deflated = [] {
    // compress2 takes size as the buffer's capacity, here zlib's worst case, and overwrites it
    // with the length written, which the resize below trims to.
    uLongf size = compressBound(Corpus().size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, Corpus().data(), Corpus().size(), 9) != Z_OK)
      throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
  }();
  return deflated;
}

// Takes the compressed length but counts decoded bytes, so the rates of different decoders compare
// directly. The ratio is original over compressed: 4 MiB packed into 1 MiB reports 4.
void ReportSizes(benchmark::State& state, size_t packed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Corpus().size()));
  state.counters["ratio"] = static_cast<double>(Corpus().size()) / static_cast<double>(packed);
}

void BM_HucReadDataBytes(benchmark::State& state) {
  const std::vector<uint8_t>& packed = PackedCorpus();
  std::vector<uint8_t> out(Corpus().size());
  auto df = std::make_unique<datafile::DataFileCore>();
  for (auto _ : state) {
    datafile::MemorySource src(packed.data(), packed.size());
    // A new source on each pass starts again at the first packed byte; the decoder object is
    // reused, so StartReading is timed along with the decoding.
    datafile::StartReading(*df, src);
    for (size_t at = 0; at < out.size(); at += kLargestRead) {
      // The corpus of 4194304 bytes takes 64 reads of 65535 bytes and a last one of 64.
      const size_t n = std::min<size_t>(kLargestRead, out.size() - at);
      datafile::ReadDataBytes(*df, src, out.data() + at, static_cast<uint32_t>(n));
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Compared outside the timed loop; it sees the output of the last pass, which overwrote the
  // earlier ones.
  if (out != Corpus()) state.SkipWithError("decoded bytes differ");
  ReportSizes(state, packed.size());
}
BENCHMARK(BM_HucReadDataBytes)->Unit(benchmark::kMillisecond);

// A library as hucpack --records packs it: every record its own member, so
// a code tree and its tables are built per record.
void BM_HucMemberPerRecord(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // statics keep the records from being built and packed again. packed reads records, so it must
  // come second.
  static const auto records = datafile_bench::SpriteRecords(kCorpusBytes);
  static const std::vector<uint8_t> packed = [] {
    std::vector<uint8_t> file;
    for (const auto& r : records) {
      const std::vector<uint8_t> member = huc::PackCompressedMember(r);
      file.insert(file.end(), member.begin(), member.end());
    }
    return file;
  }();
  // The records are whole, not cut to kCorpusBytes, so their real sum is needed and ReportSizes
  // would give wrong figures.
  size_t total = 0;
  for (const auto& r : records) total += r.size();
  std::vector<uint8_t> out(65536);
  auto df = std::make_unique<datafile::DataFileCore>();
  for (auto _ : state) {
    datafile::MemorySource src(packed.data(), packed.size());
    datafile::StartReading(*df, src);
    for (size_t i = 0; i < records.size(); ++i) {
      datafile::ReadDataBytes(*df, src, out.data(), static_cast<uint32_t>(records[i].size()));
      benchmark::DoNotOptimize(out.data());
      // Moves on only when another member follows: with three records, after the first and the
      // second.
      if (i + 1 < records.size()) datafile::StartNextMember(*df, src);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
  state.counters["ratio"] = static_cast<double>(total) / static_cast<double>(packed.size());
  state.counters["members"] = static_cast<double>(records.size());
}
BENCHMARK(BM_HucMemberPerRecord)->Unit(benchmark::kMillisecond);

void BM_HucBitwiseReference(benchmark::State& state) {
  const std::vector<uint8_t>& packed = PackedCorpus();
  std::vector<uint8_t> out(Corpus().size());
  auto df = std::make_unique<datafile::DataFileCore>();
  for (auto _ : state) {
    datafile::MemorySource src(packed.data(), packed.size());
    datafile::StartReading(*df, src);
    for (uint8_t& b : out) b = datafile::ReadDataByteBitwise(*df, src);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != Corpus()) state.SkipWithError("decoded bytes differ");
  ReportSizes(state, packed.size());
}
BENCHMARK(BM_HucBitwiseReference)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  const std::vector<uint8_t>& deflated = DeflatedCorpus();
  std::vector<uint8_t> out(Corpus().size());
  for (auto _ : state) {
    // Set again on each pass, because uncompress takes it as the output capacity and overwrites it
    // with the decoded length.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, deflated.data(), deflated.size()) != Z_OK)
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != Corpus()) state.SkipWithError("inflated bytes differ");
  ReportSizes(state, deflated.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
