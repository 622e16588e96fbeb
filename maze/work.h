// What the maze's computations cost the processor. The machine has a
// processor of a given class and speed; code that computes tells the run
// time how many clock cycles its work took, so that a frame takes the
// machine time it took on the PC. The figures are cycles of a 486; the
// machine scales them for the processor it has.
#pragma once

#include <cstdint>

#include "platform/runtime/runtime.h"

namespace maze {

inline void Spend(uint32_t cycles) { rt::Compute(cycles); }

}  // namespace maze
