// Text pixel art: the source form of the sprites, tiles and glyphs drawn for
// this project. A file is a list of lines:
//
//   ; a comment (after other content too, except in pixel rows)
//   key C N          the character C stands for colour N (0..255) in the
//                    pictures that follow; '.' is colour 0 unless redefined
//   WORD ARGS...     any other line outside a picture is a directive
//   begin WORDS...   starts a picture: the following lines are its pixel
//   ...              rows, one character per pixel, all of the same length,
//   end              up to the line "end"
//
// The words after "begin" label the picture (e.g. "begin glyph A 7");
// tools give them meaning. Blank lines are ignored outside pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/common/sprite_record.h"

namespace formats {

using sprite_record::PixelGrid;

struct ArtDirective {
  int line = 0;
  std::vector<std::string> words;
};

struct ArtPicture {
  int line = 0;                     // line of its "begin"
  std::vector<std::string> labels;  // the words after "begin"
  PixelGrid grid;
};

struct ArtFile {
  std::vector<ArtDirective> directives;
  std::vector<ArtPicture> pictures;
};

// Throws std::invalid_argument ("line N: ...") on an unknown character, rows
// of unequal length, a picture without "end" or a malformed key.
ArtFile ParseArt(std::string_view text);

// Whole file contents; throws std::runtime_error if it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace formats
