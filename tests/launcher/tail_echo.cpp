// A child for the launcher's tests: prints its command tail as the loader
// left it in the prefix, the length byte and then every byte up to and
// including the carriage return, in hex; ends with exit code 7.
#include <cstdio>

#include "platform/runtime/runtime.h"

namespace {

void Main() {
  uint16_t psp = rt::PspSegment();
  uint8_t length = rt::PeekB(psp, 0x80);
  char hex[8];
  std::snprintf(hex, sizeof hex, "TAIL %02X", length);
  rt::Write(hex);
  for (int i = 0; i <= length && i < 0x7F; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", rt::PeekB(psp, uint16_t(0x81 + i)));
    rt::Write(hex);
  }
  rt::WriteLn();
  rt::Halt(7);
}

}  // namespace

PC_PROGRAM(0x20, Main)
