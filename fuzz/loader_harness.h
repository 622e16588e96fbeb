// A machine for the engine's loader fuzzers: one test PC for the whole run,
// the engine started once; every input becomes the file LIB.DAT and after
// each load every sprite is freed again and the built-in font and the
// start-up palette are back, so that any block left behind shows as a leak
// and no input depends on the one before.
#pragma once

#include <cstdint>
#include <string>

#include "engine/datafile.h"
#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/sprite_layout.h"
#include "engine/sprites.h"
#include "engine/startup.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace loader_fuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class Harness {
 public:
  Harness() {
    engine::OpenGraphics();
    engine::EnterGraphicsMode();
    baseline_ = rt::MemAvail();
  }
  void WriteLibrary(const uint8_t* data, size_t size) {
    machine_.WriteFile("LIB.DAT", std::string(reinterpret_cast<const char*>(data), size));
  }
  // Back to the state before the load; every heap byte must come back.
  void Reset() {
    for (uint16_t n = 1; n <= engine::kMaxSprite; ++n) engine::FreeSprite(n);
    engine::InstallDefaultFont();
    engine::TextInk = engine::TextPaper = 15;
    engine::TextVertical = 0;
    engine::CurrentPalette = engine::DefaultPalette;
    engine::EngineError = 0;
    engine::DataFileStatus = 0;
    rt::IOResult();
    Check(rt::MemAvail() == baseline_);
  }

 private:
  pctest::TestPc machine_;
  uint32_t baseline_ = 0;
};

// Every sprite record held must be one the engine can hold: signature, size
// in range, block of RecordSize + 15 holding the aligned record.
inline void CheckHeldRecords() {
  for (int n = 1; n <= engine::kMaxSprite; ++n) {
    if (engine::SpriteSeg[n] == 0) continue;
    const sprite_layout::RecordView record(rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]}));
    const uint32_t size = record.RecordSize();
    Check(record.HasSignature());
    Check(size >= sprite_layout::kHeaderSize && size <= sprite_layout::kMaxRecordSize &&
          engine::SpriteMemSize[n] == size + sprite_layout::kBlockSlack);
    const uint32_t block = engine::SpriteMem[n].Linear(), start = engine::SpriteSeg[n] * 16u;
    Check(start >= block && start + size <= block + engine::SpriteMemSize[n]);
  }
}

inline Harness& Machine() {
  static Harness harness;
  return harness;
}

}  // namespace loader_fuzz
