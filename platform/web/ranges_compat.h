// Forced into every unit of the page's build. The C++ library that comes
// with the packaged emscripten predates the range algorithms; these give
// the few the machine uses, with the standard ones' meaning.
#pragma once

#include <algorithm>
#include <iterator>
#include <ranges>

#if !__has_include(<__algorithm/ranges_find.h>)
namespace std::ranges {

template <class Range, class Value>
auto find(Range&& range, const Value& value) {
  return std::find(std::begin(range), std::end(range), value);
}

template <class Range1, class Range2, class Predicate>
bool equal(Range1&& a, Range2&& b, Predicate predicate) {
  return std::equal(std::begin(a), std::end(a), std::begin(b), std::end(b), predicate);
}

}  // namespace std::ranges
#endif
