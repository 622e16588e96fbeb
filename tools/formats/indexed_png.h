// Writing pictures of colour numbers as indexed (palette) PNG files, so that
// a paint program keeps the colour numbers when it edits them.
#pragma once

#include <string>

#include "tools/common/sprite_record.h"
#include "tools/formats/png_io.h"

namespace formats {

// `palette` has 8-bit components, 1 to 256 colours, and covers every colour
// number used. Throws std::runtime_error with the file name on failure.
void WriteIndexedPng(const std::string& path, const sprite_record::PixelGrid& picture,
                     const std::vector<Rgb>& palette);

}  // namespace formats
