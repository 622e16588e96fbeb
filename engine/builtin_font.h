// The engine's built-in 6x6 font: the whole PC character set, fixed width.
#pragma once

#include <cstdint>

// 6 bytes per character for codes 0..255; byte r is pixel row r (0 = top),
// pixel x (0 = leftmost) in bit 5 - x.
extern const uint8_t kBuiltinFont[1536];
