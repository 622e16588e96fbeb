// Writer of the engine's compressed data-file members ("HUC": a static
// prefix code over byte values with a run-length escape).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace huc {

// One member holding `data`: compressed when that is smaller, else the
// plain bytes.
std::vector<uint8_t> PackMember(std::span<const uint8_t> data);
// One compressed member, whether or not it pays.
std::vector<uint8_t> PackCompressedMember(std::span<const uint8_t> data);

}  // namespace huc
