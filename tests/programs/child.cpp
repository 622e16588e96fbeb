// Test child: writes its command tail byte for byte between brackets and
// how often this copy of the program has run, asks DOS for its version
// (which a parent's DOS hook sees), replaces vector 61h with an exit
// procedure that puts it back, and halts with the number its tail starts
// with ("halt" anywhere in the tail halts through RunError 250 instead).
#include <cstdlib>
#include <string>

#include "platform/runtime/runtime.h"

namespace {

int runs = 0;  // module-level state: 1 in every fresh run

void Main() {
  ++runs;
  std::string tail = rt::CommandTail();
  rt::WriteLn("[" + tail + "] run " + std::to_string(runs));
  pc::Registers r;
  r.set_ah(0x30);
  rt::Intr(0x21, r);
  pc::FarPtr previous = rt::GetIntVec(0x61);
  rt::SetIntVec(0x61, rt::MakeHandler([](pc::Registers&) {}));
  rt::AddExitProc([previous] { rt::SetIntVec(0x61, previous); });
  if (tail.find("fail") != std::string::npos) rt::RunError(250);
  rt::Halt(std::atoi(tail.c_str()));
}

}  // namespace

PC_PROGRAM(0x40, Main)
