/*
 * Sets up the PC, then the program block, then the run time binding, each needing the one before;
 * teardown ends the block while the PC still exists.
 */
#include "tests/engine/engine_pc.h"

#include <stdexcept>

#include "platform/runtime/runtime.h"

namespace engine_test {

EnginePc::EnginePc(const pc::EmsConfig& ems) {
  pc::PcConfig config;
  config.ems = ems;
  config.dos.output = [this](std::string_view bytes) { output_ += bytes; };
  pc_ = std::make_unique<pc::Pc>(config);
  psp_ = pc_->dos().CreateProgramBlock("", 0x40, "ENGTEST");
  if (psp_ == 0) throw std::runtime_error("no memory for the test program");
  rt::Bind(&pc_->machine(), psp_);
}

EnginePc::~EnginePc() {
  pc_->dos().EndProgramBlock(psp_);
  pc_.reset();
}

}  // namespace engine_test
