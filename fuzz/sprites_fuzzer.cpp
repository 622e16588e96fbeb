// LoadSprites on arbitrary libraries: the first input byte picks the first
// sprite number (near the top of the range as well), the rest is the file.
// Every record loaded must be one the engine can hold.
#include <cstddef>
#include <cstdint>

#include "fuzz/loader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  loader_fuzz::Harness& machine = loader_fuzz::Machine();
  machine.WriteLibrary(data + 1, size - 1);
  const uint16_t first = static_cast<uint16_t>(data[0] < 250 ? data[0] * 4 : 1000 + (data[0] - 250));
  const uint16_t count = engine::LoadSprites("LIB.DAT", first);
  loader_fuzz::Check(count == 0 || first + count - 1 <= engine::kMaxSprite);
  loader_fuzz::CheckHeldRecords();
  machine.Reset();
  return 0;
}
