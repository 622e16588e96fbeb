// LoadSprites on arbitrary libraries: the first input byte picks the first
// sprite number (near the top of the range as well), the rest is the file.
// Every record loaded must be one the engine can hold: signature, size in
// range, block of RecordSize + 15 holding the aligned record.
#include <cstddef>
#include <cstdint>

#include "fuzz/loader_harness.h"

namespace {

void CheckLoadedRecords() {
  for (int n = 1; n <= engine::kMaxSprite; ++n) {
    if (engine::SpriteSeg[n] == 0) continue;
    const uint8_t* record = rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]});
    const uint32_t size = record[16] | record[17] << 8;
    loader_fuzz::Check(record[38] == 'Q' && record[39] == 'Z');
    loader_fuzz::Check(size >= 50 && size <= 65506 && engine::SpriteMemSize[n] == size + 15);
    const uint32_t block = engine::SpriteMem[n].Linear(), start = engine::SpriteSeg[n] * 16u;
    loader_fuzz::Check(start >= block && start + size <= block + engine::SpriteMemSize[n]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  loader_fuzz::Harness& machine = loader_fuzz::Machine();
  machine.WriteLibrary(data + 1, size - 1);
  const uint16_t first = static_cast<uint16_t>(data[0] < 250 ? data[0] * 4 : 1000 + (data[0] - 250));
  const uint16_t count = engine::LoadSprites("LIB.DAT", first);
  loader_fuzz::Check(count == 0 || first + count - 1 <= engine::kMaxSprite);
  CheckLoadedRecords();
  machine.Reset();
  return 0;
}
