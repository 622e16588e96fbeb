// A machine for the maze loader fuzzers: one test PC for the whole run.
// Every input becomes a file of the current directory and is loaded as the
// program loads it; a refusal ends the load through the fatal report, which
// ends a program run here, and every heap block the load took is given back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace maze_fuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class Harness {
 public:
  void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    machine_.WriteFile(name, std::string(reinterpret_cast<const char*>(data), size));
  }
  // Runs `load` as a program's main part; gives its exit code (1 after a
  // fatal report, 0 otherwise). The heap is back where it was afterwards.
  int Run(const std::function<void()>& load) {
    const uint32_t free_before = rt::MemAvail();
    int code = 0;
    code = machine_.RunAsProgram([&] {
      const pc::FarPtr mark = rt::HeapMark();
      rt::AddExitProc([mark] { rt::HeapRelease(mark); });
      load();
    });
    machine_.TakeOutput();
    Check(code == 0 || code == 1);
    Check(rt::MemAvail() == free_before);
    return code;
  }

 private:
  pctest::TestPc machine_;
};

inline Harness& Machine() {
  static Harness harness;
  return harness;
}

}  // namespace maze_fuzz
