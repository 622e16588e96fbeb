// The 8x16 glyphs of the text mode, drawn by hand.
#include "platform/vga/font_art.h"

namespace pc::fonts {

const std::string_view kArt8x16 = R"(
)";

const std::string_view kAccents8x16 = R"(
)";

}  // namespace pc::fonts
