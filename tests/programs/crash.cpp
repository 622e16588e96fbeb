// Test program that ends the way its command tail names, none of them by
// returning to DOS in the usual way: a stray pointer, a stack that runs
// out, a write past the end of the address space, a division by zero,
// abort(), exit(3), quick_exit(4), or a C++ exception. Its exit procedure
// says whether it ran.
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/runtime/runtime.h"

namespace {

int* volatile stray_pointer = nullptr;
volatile int zero = 0, hundred = 100;

int Recurse(int depth) {
  if (depth == INT_MAX) return 0;
  volatile char frame[512];
  frame[0] = char(depth);
  return Recurse(depth + 1) + frame[0];
}

void WritePastTheAddressSpace() {
  // The last byte of the 1 MiB space, and then the byte after it.
  volatile uint8_t* last = rt::HostPtr(pc::MakeFarPtr(0xF000, 0xFFFF));
  last[0] = 1;
  last[1] = 1;
}

void Main() {
  rt::AddExitProc([] { rt::WriteLn("crash exit proc"); });
  std::string how = rt::CommandTail();
  how.erase(0, how.find_first_not_of(' '));
  if (how == "pointer") *stray_pointer = 1;
  if (how == "stack") rt::Halt(Recurse(0));
  if (how == "past") WritePastTheAddressSpace();
  if (how == "divide") rt::Halt(hundred / zero);
  if (how == "abort") std::abort();
  if (how == "exit") std::exit(3);
  if (how == "quick") std::quick_exit(4);
  if (how == "throw") throw 42;
  if (how == "failure") throw std::runtime_error("the host said no");
  rt::WriteLn("nothing to do");
}

}  // namespace

PC_PROGRAM(0x20, Main)
