// The text drawing a maze map is compiled from. One character is one
// placement cell (64 x 64 world units); the top line is the north end
// (largest z). A file is a list of lines:
//
//   ; a comment (anywhere outside the drawing)
//   origin X Z                the placement cell of the drawing's south-west
//                             (bottom-left) character
//   key C wall T              C is a wall block with texture T (0..11 or its
//                             name: BRICK0, MARBLE1, CLOCK, ...)
//   key C floor               open floor ('.' and space are floor already)
//   key C sprite              floor with a standing ghost sprite
//   key C ball COLOUR [PHASE] floor with a floating ball of that palette
//                             colour, bobbing from PHASE degrees (default 0)
//   key C eye|creature|worm   floor marking where the program puts one
//   begin maze                the drawing: one row per line, all rows of the
//   ...                       same length, up to the line "end"; a line that
//   end                       starts with ';' in it is a comment
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mazemap/program_table.h"

namespace mazemap {

enum class CellKind { kFloor, kWall, kSprite, kBall, kMark };

struct CellKey {
  CellKind kind = CellKind::kFloor;
  uint8_t value = 0;  // wall texture, or ball colour
  int16_t phase = 0;  // ball
  Placed mark = Placed::kEye;
  bool Open() const { return kind != CellKind::kWall; }
};

struct MazeSource {
  int origin_x = 0, origin_z = 0;
  std::vector<std::string> rows;  // north first
  std::vector<int> row_lines;     // line number of each row
  std::map<char, CellKey> keys;

  int Width() const { return rows.empty() ? 0 : int(rows[0].size()); }
  int Height() const { return int(rows.size()); }
  // Column and row (0 = west, 0 = south) of the drawing.
  const CellKey& At(int col, int row) const;
  char CharAt(int col, int row) const { return rows[size_t(Height() - 1 - row)][size_t(col)]; }
  // "line L, column C" of a drawing cell, for messages.
  std::string Where(int col, int row) const;
};

class SourceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws std::invalid_argument ("line N: ...") on an unknown directive, a malformed
// key, a character without a key, rows of unequal length, a missing origin
// or a drawing that is missing, unterminated or given twice.
MazeSource ParseMazeSource(std::string_view text);

}  // namespace mazemap
