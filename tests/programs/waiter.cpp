// Test program that waits for ever (until the machine is stopped); its exit
// procedure shows that it ran.
#include "platform/runtime/runtime.h"

namespace {

void Main() {
  rt::AddExitProc([] { rt::WriteLn("waiter exit proc"); });
  rt::WriteLn("waiting");
  while (true) rt::Idle();
}

}  // namespace

PC_PROGRAM(0x20, Main)
