// Directory search beside many files: a whole find first/next walk of a
// directory, and the engine's path completion of a data file that is not
// there (which lists the directory, then walks it for subdirectories).
// Both should grow linearly with the number of files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/datapath.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

// A fresh machine whose drive holds `files` empty 8.3 files.
std::unique_ptr<pctest::TestPc> MachineWithFiles(int files) {
  auto machine = std::make_unique<pctest::TestPc>();
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%06d.DAT", i);
    machine->WriteFile(name, "");
  }
  return machine;
}

void BM_FindFirstNextWalk(benchmark::State& state) {
  auto machine = MachineWithFiles(int(state.range(0)));
  for (auto _ : state) {
    rt::SearchRec rec;
    int found = 0;
    for (uint16_t error = rt::FindFirst("*.*", rt::kAnyFile, rec); error == 0;
         error = rt::FindNext(rec)) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindFirstNextWalk)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CompleteMissingDataFile(benchmark::State& state) {
  auto machine = MachineWithFiles(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::ResolveDataPath("MISSING.LIB"));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompleteMissingDataFile)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
