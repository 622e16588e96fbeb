// The 256-colour palette the video BIOS loads with a mode set.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// 768 bytes, red, green, blue per colour, each 0..63: the sixteen text
// colours, a grey ramp (16..31), nine runs of 24 hues (32..247) and eight
// black colours.
const std::array<uint8_t, 768>& DefaultPalette();

}  // namespace pc
