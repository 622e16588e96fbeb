// The engine tests' machine: a headless PC with an expanded-memory driver
// of the test's choosing, whose current program is a memory block of the
// test with the run time bound to it. Standard output is captured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc/pc.h"

namespace engine_test {

class EnginePc {
 public:
  explicit EnginePc(const pc::EmsConfig& ems = NoEms());
  ~EnginePc();
  EnginePc(const EnginePc&) = delete;
  EnginePc& operator=(const EnginePc&) = delete;

  static pc::EmsConfig NoEms() { return {pc::EmsConfig::Mode::kAbsent, 0}; }

  pc::Pc& pc() { return *pc_; }
  pc::Machine& machine() { return pc_->machine(); }
  pc::Vga& vga() { return pc_->vga(); }
  const std::string& output() const { return output_; }

 private:
  std::string output_;
  std::unique_ptr<pc::Pc> pc_;
  uint16_t psp_ = 0;
};

}  // namespace engine_test
