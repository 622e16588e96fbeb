/*
 * Loads a recipe file and hands out its directives as checked settings. Load parses the text and
 * indexes the directives by their first word; the readers look settings up through Find, which
 * also records each name found. CheckAllUsed compares that record with the index, so it has to run
 * after the last setting is read. Errors go out as std::invalid_argument with the recipe's path in
 * front.
 */
#include "tools/mazeart/recipe.h"

#include <filesystem>
#include <stdexcept>

namespace mazeart {
namespace {

// std::to_string writes six decimals, so 0.5 arrives as "0.500000" and leaves as "0.5". The zeros
// of 100 survive because trimming stops at the point, which is then dropped.
std::string Format(float v) {
  std::string text = std::to_string(v);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

Recipe Recipe::Load(const std::string& path) {
  Recipe recipe;
  recipe.path_ = path;
  try {
    recipe.art_ = formats::ParseArt(formats::ReadTextFile(path));
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
  for (size_t i = 0; i < recipe.art_.directives.size(); ++i) {
    const formats::ArtDirective& d = recipe.art_.directives[i];
    // emplace keeps the first entry, so the line Fail reports is that of the first of the two
    // directives. Indices rather than pointers stay valid when the Recipe is copied.
    if (!recipe.directives_.emplace(d.words[0], i).second) recipe.Fail(d.words[0], "is given twice");
  }
  return recipe;
}

const formats::ArtDirective* Recipe::Find(const std::string& name) const {
  auto it = directives_.find(name);
  if (it == directives_.end()) return nullptr;
  used_.insert(name);
  return &art_.directives[it->second];
}

void Recipe::Fail(const std::string& name, const std::string& what) const {
  auto it = directives_.find(name);
  const std::string where = it == directives_.end() ? "" : " line " + std::to_string(art_.directives[it->second].line) + ":";
  throw std::invalid_argument(path_ + ":" + where + " '" + name + "' " + what);
}

std::string Recipe::Kind() const {
  const formats::ArtDirective* d = Find("make");
  if (!d || d->words.size() != 2) throw std::invalid_argument(path_ + ": a recipe starts with \"make KIND\"");
  return d->words[1];
}

std::vector<float> Recipe::Numbers(const std::string& name, size_t count, std::vector<float> fallback, float min,
                                   float max) const {
  const formats::ArtDirective* d = Find(name);
  // The fallback is returned as it is, checked against neither count nor range.
  if (!d) return fallback;
  if (d->words.size() != count + 1) Fail(name, "takes " + std::to_string(count) + " numbers");
  std::vector<float> values;
  for (size_t i = 1; i < d->words.size(); ++i) {
    try {
      size_t used = 0;
      values.push_back(std::stof(d->words[i], &used));
      // std::stof stops quietly at "12abc" after two characters. The throw lands in the catch
      // below, so both kinds of bad number give one message.
      if (used != d->words[i].size()) throw std::invalid_argument("trailing characters");
    } catch (const std::exception&) {
      Fail(name, "takes numbers, not '" + d->words[i] + "'");
    }
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(values.back() >= min && values.back() <= max)) {
      Fail(name, "takes numbers from " + Format(min) + " to " + Format(max) + ", not " + d->words[i]);
    }
  }
  return values;
}

float Recipe::Number(const std::string& name, float fallback, float min, float max) const {
  return Numbers(name, 1, {fallback}, min, max)[0];
}

Colour Recipe::ColourOf(const std::string& name, Colour fallback) const {
  const std::vector<float> c = Numbers(name, 3, {fallback.r, fallback.g, fallback.b}, 0, 255);
  return {c[0], c[1], c[2]};
}
std::string Recipe::FileOf(const std::string& name) const {
  const formats::ArtDirective* d = Find(name);
  if (!d || d->words.size() != 2) Fail(name, "needs one file name");
  return (std::filesystem::path(path_).parent_path() / d->words[1]).string();
}

// A setting read only under some condition is reported here when that condition was false. Has
// does not count as reading.
void Recipe::CheckAllUsed() const {
  for (const auto& [name, index] : directives_) {
    if (!used_.count(name)) Fail(name, "is not a setting of a " + Kind() + " recipe");
  }
}

}  // namespace mazeart
