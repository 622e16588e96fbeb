// A contact sheet of the maze program's pictures and raw textures, each
// enlarged and labelled with its file name, in the colours it is shown in.
#pragma once

#include <string>
#include <vector>

#include "tools/formats/png_io.h"

namespace mazeart {

// PCX files are shown in their own palette, raw textures (128 x 128) in the
// program's. Pictures of the sprite size (48 x 64) show colour 0, which is
// transparent there, as the sheet's background.
formats::RgbCanvas ContactSheet(const std::vector<std::string>& files, int scale);

}  // namespace mazeart
