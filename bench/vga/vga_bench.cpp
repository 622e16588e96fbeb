// Scan-out and CPU writes into video memory, next to a plain copy of the
// same amount of pixel data (a 320x200 frame of 32-bit pixels is 256,000
// bytes): the scan-out should stay within twice the copy. BM_RowLoops runs
// each set of direct row loops this processor has on a frame's 200 rows,
// the portable set beside the fastest.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/vga/scan_rows.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

namespace pc {
namespace {

struct Adapter {
  Machine machine{std::make_unique<VirtualClock>()};
  Vga vga{machine};
  VideoBios bios{machine, vga};

  explicit Adapter(bool unchained) {
    Registers r;
    r.ax = 0x0013;
    machine.Interrupt(0x10, r);
    if (unchained) {
      vga.SetRegister(Vga::Unit::kSequencer, 0x04, 0x06);
      vga.SetRegister(Vga::Unit::kCrtc, 0x14, 0x00);
      vga.SetRegister(Vga::Unit::kCrtc, 0x17, 0xE3);
    }
    for (uint32_t i = 0; i < 4 * Vga::kPlaneSize; ++i) vga.planes()[i] = uint8_t(i * 13);
  }
};

void BM_Memcpy256000(benchmark::State& state) {
  std::vector<uint8_t> from(256000, 1), to(256000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(BM_Memcpy256000);

void BM_ScanOut(benchmark::State& state) {
  Adapter adapter(state.range(0) != 0);
  Frame frame;
  for (auto _ : state) {
    adapter.vga.ScanOut(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(BM_ScanOut)->Arg(0)->Arg(1)->ArgName("unchained");

// Arguments: the set's place in scan_rows::Supported(), and the layout (0
// doubleword rows as in mode 13h, 1 byte rows as unchained).
void BM_RowLoops(benchmark::State& state) {
  auto supported = scan_rows::Supported();
  if (size_t(state.range(0)) >= supported.size()) {
    state.SkipWithError("this processor lacks the set");
    return;
  }
  const scan_rows::Loops& loops = supported[size_t(state.range(0))];
  const bool bytes = state.range(1) != 0;
  std::vector<uint8_t> planes(4 * scan_rows::kPlaneSize);
  for (uint32_t i = 0; i < planes.size(); ++i) planes[i] = uint8_t(i * 13);
  scan_rows::Palette palette;
  for (int i = 0; i < 256; ++i) palette.Set(uint8_t(i), 0xFF000000u | uint32_t(i) * 0x010203u);
  std::vector<uint32_t> frame(size_t(scan_rows::kRowPixels) * 200);
  for (auto _ : state) {
    for (uint32_t y = 0; y < 200; ++y) {
      uint32_t* out = frame.data() + y * scan_rows::kRowPixels;
      if (bytes) {
        loops.byte_row(planes.data() + y * scan_rows::kClocks, palette, out);
      } else {
        loops.doubleword_row(planes.data() + 4 * y * scan_rows::kClocks, palette, out);
      }
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(loops.name);
  state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(BM_RowLoops)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"set", "unchained"});

// 64000 CPU byte writes through the A000h window in write mode 0, with one
// plane or all four enabled in the map mask.
void BM_WriteMode0(benchmark::State& state) {
  Adapter adapter(true);
  adapter.vga.SetRegister(Vga::Unit::kSequencer, 0x02, uint8_t(state.range(0)));
  Memory& memory = adapter.machine.memory();
  for (auto _ : state) {
    for (uint32_t i = 0; i < 64000; ++i) memory.Write8(Memory::kVideoBase + (i & 0xFFFF), uint8_t(i));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_WriteMode0)->Arg(0x01)->Arg(0x0F)->ArgName("map_mask");

// 16000 latch copies (a read and a write each) in write mode 1, all planes.
void BM_WriteMode1Copy(benchmark::State& state) {
  Adapter adapter(true);
  adapter.vga.SetRegister(Vga::Unit::kSequencer, 0x02, 0x0F);
  adapter.vga.SetRegister(Vga::Unit::kGraphics, 0x05, 0x41);
  Memory& memory = adapter.machine.memory();
  for (auto _ : state) {
    for (uint32_t i = 0; i < 16000; ++i)
      memory.Write8(Memory::kVideoBase + i, memory.Read8(Memory::kVideoBase + 48000 + i));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 16000);
}
BENCHMARK(BM_WriteMode1Copy);

}  // namespace
}  // namespace pc
