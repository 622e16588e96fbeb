/*
 * Turns pixel art text into directives and grids of colour numbers in one forward pass. A single
 * cursor hands out lines: the main loop sorts them by their first word, and a picture draws on the
 * same cursor up to its end line, after which the loop carries on behind it. The character table
 * lasts across pictures, so a key holds until it is redefined.
 */
#include "tools/formats/pixel_art.h"

#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tools/formats/tool_support.h"

namespace formats {
namespace {

[[noreturn]] void BadLine(int line, const std::string& what) { formats::BadSourceLine(line, what); }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Without a semicolon `find` gives npos, and substr then returns the whole line.
std::string_view StripComment(std::string_view line) {
  return line.substr(0, line.find(';'));
}

// Dropping the carriage return lets files with CRLF line ends pass, which matters for "end" and
// for row lengths.
std::string_view Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

class Parser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit Parser(std::string_view text) : text_(text) { legend_['.'] = 0; }

  ArtFile Run() {
    while (NextLine()) {
      const std::vector<std::string> words = Words(StripComment(current_));
      if (words.empty()) continue;
      if (words[0] == "key") {
        Key(words);
      } else if (words[0] == "begin") {
        Picture(std::vector<std::string>(words.begin() + 1, words.end()));
      } else if (words[0] == "end") {
        BadLine(line_, "'end' without 'begin'");
      } else {
        file_.directives.push_back({line_, words});
      }
    }
    // Moves the result out, so a parser is good for one run.
    return std::move(file_);
  }

 private:
  bool NextLine() {
    // `>` and not `>=`: a position equal to the size still yields one last, possibly empty, line.
    // The step past that line then makes the position larger than the size and ends the loop.
    if (pos_ > text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    current_ = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    return true;
  }

  void Key(const std::vector<std::string>& words) {
    if (words.size() != 3 || words[1].size() != 1) BadLine(line_, "expected: key <character> <colour>");
    int colour = -1;
    const std::string& n = words[2];
    // Comparing `end` with the end of the word refuses trailing characters, as in "12x".
    auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), colour);
    if (error != std::errc() || end != n.data() + n.size() || colour < 0 || colour > 255) {
      BadLine(line_, "colour must be 0..255");
    }
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    legend_[static_cast<unsigned char>(words[1][0])] = colour;
  }

  void Picture(std::vector<std::string> labels) {
    ArtPicture picture;
    picture.line = line_;
    picture.labels = std::move(labels);
    struct Row {
      // A view into the source text, which stays valid as the cursor moves on.
      std::string_view pixels;
      int line;
    };
    std::vector<Row> rows;
    for (;;) {
      if (!NextLine()) BadLine(picture.line, "picture without 'end'");
      // Inside a picture only whole lines are comments: a row is all pixels.
      const std::string_view row = Trimmed(current_);
      if (row == "end") break;
      if (row.empty() || row[0] == ';') continue;
      if (!rows.empty() && row.size() != rows.front().pixels.size()) BadLine(line_, "rows of unequal length");
      rows.push_back({row, line_});
    }
    // The grid can be sized only now that all rows are known; a picture without rows becomes 0 x
    // 0.
    picture.grid = PixelGrid(rows.empty() ? 0 : uint32_t(rows.front().pixels.size()), uint32_t(rows.size()));
    for (uint32_t y = 0; y < rows.size(); ++y) {
      for (uint32_t x = 0; x < rows[y].pixels.size(); ++x) {
        const char ch = rows[y].pixels[x];
        const std::optional<int>& colour = legend_[static_cast<unsigned char>(ch)];
        if (!colour) BadLine(rows[y].line, std::string("no key for '") + ch + "'");
        picture.grid.At(x, y) = uint8_t(*colour);
      }
    }
    file_.pictures.push_back(std::move(picture));
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 0;
  std::string_view current_;
  std::array<std::optional<int>, 256> legend_{};
  ArtFile file_;
};

}  // namespace

ArtFile ParseArt(std::string_view text) { return Parser(text).Run(); }

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace formats
