// A machine for the library loader fuzzers: one test PC for the whole run,
// the engine started once; every input becomes the file LIB.DAT and after
// each load every sprite is freed again, so that any block left behind
// shows as a leak.
#pragma once

#include <cstdint>
#include <string>

#include "engine/datafile.h"
#include "engine/engine_state.h"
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
    engine::EngineError = 0;
    engine::DataFileStatus = 0;
    rt::IOResult();
    Check(rt::MemAvail() == baseline_);
  }

 private:
  pctest::TestPc machine_;
  uint32_t baseline_ = 0;
};

inline Harness& Machine() {
  static Harness harness;
  return harness;
}

}  // namespace loader_fuzz
