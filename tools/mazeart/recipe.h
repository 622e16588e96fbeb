// A recipe: the text file that says what mazeart paints and with which
// settings. It is text pixel art: directives "NAME VALUES..." (one per name)
// and, for the pictures drawn by hand, pictures between "begin" and "end".
// The directive "make KIND" names the painter.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/formats/pixel_art.h"
#include "tools/mazeart/canvas.h"

namespace mazeart {

class Recipe {
 public:
  // Throws std::runtime_error / std::invalid_argument naming the file.
  static Recipe Load(const std::string& path);

  const std::string& path() const { return path_; }
  std::string Kind() const;
  bool Has(const std::string& name) const { return directives_.count(name) != 0; }
  // A setting of one number, or `count` numbers; the fallback when it is
  // missing. Values outside [min, max] are refused: they could only make
  // nonsense, or a picture too big or too slow to paint.
  float Number(const std::string& name, float fallback, float min, float max) const;
  std::vector<float> Numbers(const std::string& name, size_t count, std::vector<float> fallback, float min,
                             float max) const;
  // Three numbers 0..255: red, green, blue.
  Colour ColourOf(const std::string& name, Colour fallback) const;
  // A file named relative to the recipe's folder.
  std::string FileOf(const std::string& name) const;
  const std::vector<formats::ArtPicture>& Pictures() const { return art_.pictures; }

  // Throws for a directive no painter asked for: a typo never goes unnoticed.
  void CheckAllUsed() const;
  [[noreturn]] void Fail(const std::string& name, const std::string& what) const;

 private:
  const formats::ArtDirective* Find(const std::string& name) const;

  std::string path_;
  formats::ArtFile art_;
  std::map<std::string, size_t> directives_;  // name -> index in art_.directives
  mutable std::set<std::string> used_;
};

}  // namespace mazeart
