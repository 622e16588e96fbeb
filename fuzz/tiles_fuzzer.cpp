// LoadTiles on arbitrary libraries: the first input byte is the first tile
// number, the rest is the file. No tile past 255, no heap left behind.
#include <cstddef>
#include <cstdint>

#include "fuzz/loader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  loader_fuzz::Harness& machine = loader_fuzz::Machine();
  machine.WriteLibrary(data + 1, size - 1);
  const uint16_t count = engine::LoadTiles("LIB.DAT", data[0]);
  loader_fuzz::Check(data[0] + count <= 256);
  machine.Reset();
  return 0;
}
