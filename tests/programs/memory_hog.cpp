// Test program that needs 200,000 bytes of heap: with less it reports it
// and ends with code 8, as the programs of this machine do.
#include "platform/runtime/runtime.h"

namespace {

void Main() {
  constexpr int kBlocks = 4;
  constexpr uint32_t kBlock = 50000;
  for (int i = 0; i < kBlocks; ++i) {
    if (rt::MaxAvail() < kBlock || rt::GetMem(kBlock).IsNull()) {
      rt::WriteLn("Not enough memory");
      rt::Halt(8);
    }
  }
  rt::WriteLn("got it");
}

}  // namespace

PC_PROGRAM(0x20, Main)
