/*
 * Reads the text form of a maze line by line into a MazeSource. Parser switches between directive
 * lines and drawing lines at "begin" and "end", and ParseKey turns each key line into the CellKey
 * that its character stands for. The drawing is kept as characters and looked up in the keys only
 * when At is called. Rows are checked on entry for equal length and known characters, which is
 * what makes those later lookups work.
 */
#include "tools/mazemap/maze_source.h"

#include <optional>
#include <sstream>

#include "tools/formats/tool_support.h"

namespace mazemap {

namespace {

std::vector<std::string> Words(std::string_view line) {
  // Everything from ';' on is a comment. Without one, find returns npos and substr keeps the whole
  // line.
  std::istringstream in{std::string(line.substr(0, line.find(';')))};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::optional<int> Number(const std::string& word) {
  try {
    size_t used = 0;
    const int v = std::stoi(word, &used);
    // stoi stops at the first character it cannot use, so "12ab" yields 12 with used == 2;
    // comparing with the word's length rejects it. Words without digits and values too large for
    // int throw and end up as nullopt.
    if (used == word.size()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

int NumberIn(const std::string& word, int low, int high, const std::string& what) {
  const std::optional<int> v = Number(word);
  if (!v || *v < low || *v > high) {
    throw SourceError(what + " must be a number " + std::to_string(low) + ".." + std::to_string(high) + ", not '" +
                      word + "'");
  }
  return *v;
}

// Names are tried before numbers and must match exactly, case included.
uint8_t WallTexture(const std::string& word) {
  for (const TextureName& t : kTextures) {
    if (t.id <= kLastWallTexture && word == t.name) return t.id;
  }
  if (const std::optional<int> v = Number(word); v && *v >= 0 && *v <= kLastWallTexture) return uint8_t(*v);
  throw SourceError("'" + word + "' is no wall texture (0..11, or BRICK0, BRICK1, MARBLE0, MARBLE1, PLASMA, " +
                    "DARKPLASMA, 3DMANDEL, MURAL, CLOCK, BRICK2, BRICK3, 3D)");
}

// Needs at least three words, which DirectiveLine has made sure of: "key", the character and the
// kind.
CellKey ParseKey(const std::vector<std::string>& w) {
  // The limits count the words after those three, so "key # wall CLOCK" has four and satisfies
  // takes(1, 1).
  auto takes = [&](size_t low, size_t high) {
    if (w.size() < low + 3 || w.size() > high + 3) throw SourceError("wrong number of words for '" + w[2] + "'");
  };
  const std::string& what = w[2];
  CellKey key;
  if (what == "floor") {
    takes(0, 0);
  } else if (what == "wall") {
    takes(1, 1);
    key = {CellKind::kWall, WallTexture(w[3])};
  } else if (what == "sprite") {
    takes(0, 0);
    key = {CellKind::kSprite, kSpriteTexture};
  } else if (what == "ball") {
    takes(1, 2);
    key = {CellKind::kBall, uint8_t(NumberIn(w[3], 0, 255, "a ball colour"))};
    if (w.size() == 5) key.phase = int16_t(NumberIn(w[4], 0, 359, "a ball phase"));
  } else if (what == "eye" || what == "creature" || what == "worm") {
    takes(0, 0);
    key.kind = CellKind::kMark;
    key.mark = what == "eye" ? Placed::kEye : what == "creature" ? Placed::kCreature : Placed::kWorm;
  } else {
    throw SourceError("a key stands for floor, wall, sprite, ball, eye, creature or worm, not '" + what + "'");
  }
  return key;
}

class Parser {
 public:
  MazeSource Run(std::string_view text) {
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
      // Counts every line, comments and blanks included, so that messages and row_lines match the
      // file.
      ++line_number_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      try {
        in_drawing_ ? DrawingLine(line) : DirectiveLine(line);
      } catch (const SourceError& e) {
        // Errors from a single line get its number here. Those thrown after the loop concern the
        // whole file.
        formats::BadSourceLine(line_number_, e.what());
      }
    }
    if (in_drawing_) throw SourceError("the drawing that begins on line " + std::to_string(begin_line_) + " has no \"end\"");
    if (!have_drawing_) throw SourceError("no drawing (\"begin maze\" .. \"end\")");
    if (!have_origin_) throw SourceError("no \"origin X Z\" line");
    return std::move(src_);
  }

 private:
  void DirectiveLine(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return;
    if (w[0] == "origin") {
      if (w.size() != 3) throw SourceError("origin takes two numbers, the placement cell X Z");
      // This range looks at the origin alone; Compiler::CheckGrid later judges it together with
      // the drawing's size.
      src_.origin_x = NumberIn(w[1], -kPlacementOffset, kPlacementOffset, "origin X");
      src_.origin_z = NumberIn(w[2], -kPlacementOffset, kPlacementOffset, "origin Z");
      have_origin_ = true;
    } else if (w[0] == "key") {
      if (w.size() < 3 || w[1].size() != 1) throw SourceError("key takes one character and what it stands for");
      // A repeated key replaces the earlier one, and because cells are looked up late, this holds
      // for rows already drawn too.
      src_.keys[w[1][0]] = ParseKey(w);
    } else if (w[0] == "begin") {
      if (have_drawing_) throw SourceError("a second drawing; a file holds one maze");
      // "end" clears only in_drawing_; have_drawing_ stays set so that a second "begin" is
      // refused.
      in_drawing_ = have_drawing_ = true;
      begin_line_ = line_number_;
    } else {
      throw SourceError("unknown directive '" + w[0] + "'");
    }
  }

  void DrawingLine(const std::string& line) {
    // In a drawing, ';' starts a comment only in the first column, and "end" must be the entire
    // line; with a trailing space it would be taken as a row.
    if (line.rfind(';', 0) == 0) return;
    if (line == "end") {
      if (src_.rows.empty()) throw SourceError("the drawing has no rows");
      in_drawing_ = false;
      return;
    }
    if (!src_.rows.empty() && line.size() != src_.rows[0].size()) {
      throw SourceError("the row is " + std::to_string(line.size()) + " characters long, the rows above are " +
                        std::to_string(src_.rows[0].size()));
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (!src_.keys.count(line[i])) {
        throw SourceError("column " + std::to_string(i + 1) + ": no key for '" + std::string(1, line[i]) + "'");
      }
    }
    src_.rows.push_back(line);
    // Comments may stand between rows, so a row's line cannot be worked out from begin_line_ and
    // has to be recorded.
    src_.row_lines.push_back(line_number_);
  }

  MazeSource src_ = WithDefaultKeys();
  int line_number_ = 0;
  int begin_line_ = 0;
  bool in_drawing_ = false, have_drawing_ = false, have_origin_ = false;

  static MazeSource WithDefaultKeys() {
    MazeSource s;
    s.keys['.'] = CellKey{};
    s.keys[' '] = CellKey{};
    return s;
  }
};

}  // namespace

const CellKey& MazeSource::At(int col, int row) const { return keys.at(CharAt(col, row)); }

std::string MazeSource::Where(int col, int row) const {
  return "line " + std::to_string(row_lines[size_t(Height() - 1 - row)]) + ", column " + std::to_string(col + 1);
}

MazeSource ParseMazeSource(std::string_view text) { return Parser().Run(text); }

}  // namespace mazemap
