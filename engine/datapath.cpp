/*
 * Splits a name into directory, base and extension, then searches for the rejoined pattern through
 * the runtime's FindFirst and FindNext. Each directory's own files are tried before its
 * subdirectories, and the first hit ends the search. An empty string means "not found" at every
 * level of the recursion.
 */
#include "engine/datapath.h"

#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint16_t kFound = 0;
// Every kind of entry but volume labels.
constexpr uint8_t kEveryEntry = rt::kReadOnly | rt::kHidden | rt::kSysFile | rt::kDirectory | rt::kArchive;

std::string Cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Adds no separator: `a` must be empty or already end in a backslash or colon.
std::string Join(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string path(a);
  path += b;
  path += c;
  return Cut(std::move(path), kMaxPathLength);
}

// Step 1: the first entry of `dir` matching the pattern that is not a
// directory.
std::string FindFileIn(const std::string& dir, const std::string& pattern) {
  rt::SearchRec rec;
  for (uint16_t r = rt::FindFirst(Join(dir, pattern), kEveryEntry, rec); r == kFound; r = rt::FindNext(rec)) {
    if (!(rec.attr & rt::kDirectory)) return Join(dir, rec.name);
  }
  return {};
}

std::string SearchDirectory(const std::string& dir, const std::string& pattern, int depth) {
  if (std::string found = FindFileIn(dir, pattern); !found.empty()) return found;
  // The starting directory is depth 0, so files at depth 16 are still tried but nothing below
  // them.
  if (depth == kMaxSearchDepth) return {};
  // Step 2: every subdirectory in listing order, each with all below it.
  rt::SearchRec rec;
  // `rec` is local to each call, so this listing resumes correctly after the recursion returns.
  for (uint16_t r = rt::FindFirst(Join(dir, "*.*"), kEveryEntry, rec); r == kFound; r = rt::FindNext(rec)) {
    // Skipping dot names keeps "." and ".." from leading back to this directory or its parent.
    if (!(rec.attr & rt::kDirectory) || rec.name.empty() || rec.name[0] == '.') continue;
    std::string found = SearchDirectory(Join(dir, rec.name, "\\"), pattern, depth + 1);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

DataPathParts SplitDataPath(std::string_view name) {
  name = name.substr(0, kMaxPathLength);
  const size_t dir_end = name.find_last_of("\\:") == std::string_view::npos ? 0 : name.find_last_of("\\:") + 1;
  std::string_view file = name.substr(dir_end);
  const size_t dot = file.find_last_of('.');
  DataPathParts parts;
  parts.dir = Cut(std::string(name.substr(0, dir_end)), kMaxDirLength);
  // Without a dot the whole component is the base. "SPRITES12.DATA" gives "SPRITES1" and ".DAT".
  parts.base = Cut(std::string(file.substr(0, dot)), kMaxBaseLength);
  if (dot != std::string_view::npos) parts.ext = Cut(std::string(file.substr(dot)), kMaxExtLength);
  return parts;
}

std::string ResolveDataPath(std::string_view name) {
  const DataPathParts parts = SplitDataPath(name);
  return SearchDirectory(parts.dir, parts.base + parts.ext, 0);
}

}  // namespace engine
