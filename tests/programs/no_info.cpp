// A shared object that is not a program file: it has an entry but no
// program header.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int PcProgramEntry(void*,
                                                                     uint16_t) {
  return 0;
}
