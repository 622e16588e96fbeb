// LoadSprites on arbitrary libraries: the first input byte picks the first
// sprite number (near the top of the range as well), the rest is the file.
// Every record loaded must be one the engine can hold: signature, size in
// range, block of RecordSize + 15 holding the aligned record.
#include <cstddef>
#include <cstdint>

#include "engine/sprite_layout.h"
#include "fuzz/loader_harness.h"

namespace {

void CheckLoadedRecords() {
  for (int n = 1; n <= engine::kMaxSprite; ++n) {
    if (engine::SpriteSeg[n] == 0) continue;
    const sprite_layout::RecordView record(rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]}));
    const uint32_t size = record.RecordSize();
    loader_fuzz::Check(record.HasSignature());
    loader_fuzz::Check(size >= sprite_layout::kHeaderSize && size <= sprite_layout::kMaxRecordSize &&
                       engine::SpriteMemSize[n] == size + sprite_layout::kBlockSlack);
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
