// Lettering from small hand-drawn glyphs: each glyph is text pixel art
// ("begin glyph SET C"), scaled up smoothly so that curves and corners round
// off instead of turning into stairs.
#pragma once

#include <map>
#include <string>

#include "tools/mazeart/canvas.h"
#include "tools/mazeart/recipe.h"

namespace mazeart {

class Lettering {
 public:
  // The glyphs of set `set` in the pictures of `font`. Throws when the set
  // is empty or its glyphs differ in height.
  Lettering(const Recipe& font, const std::string& set);

  // Coverage 0..1 of `text` drawn `scale` times the glyph size, one glyph
  // pixel of space between letters. `weight` above 1 makes the strokes
  // bolder. Throws naming a missing glyph.
  Field Render(const std::string& text, float scale, float weight = 1) const;

 private:
  std::map<char, sprite_record::PixelGrid> glyphs_;
  uint32_t height_ = 0;
  std::string font_path_;
};

// Pastes `mask` into a field of the given size at (x, y), clipped.
Field Placed(const Field& mask, int width, int height, int x, int y);

}  // namespace mazeart
