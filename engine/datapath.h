// Finding the engine's data files: a loader names a file without saying in
// which directory it lies; ResolveDataPath looks for it in the directory the
// name gives (the current one when it gives none) and then, depth first, in
// every directory below it.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline constexpr size_t kMaxPathLength = 79;
inline constexpr size_t kMaxDirLength = 67;
inline constexpr size_t kMaxBaseLength = 8;
inline constexpr size_t kMaxExtLength = 4;  // the dot and 3 characters
// Directory levels searched below the starting directory. DOS directories
// cannot form cycles, but host links can; beyond this depth nothing is
// looked at.
inline constexpr int kMaxSearchDepth = 16;

// A name split in the manner of DOS: `dir` up to and including the last
// backslash or colon, `base` and `ext` (with its dot) of the last component.
struct DataPathParts {
  std::string dir;
  std::string base;
  std::string ext;
};
DataPathParts SplitDataPath(std::string_view name);

// The directory part of `name`, the subdirectories descended into (each
// with a backslash), and the first matching file's name as the directory
// listing gives it; empty when nothing matches. The base name and extension
// may hold the wildcards "*" and "?"; matching follows the DOS rules (8.3
// names, case not regarded), since the listing comes from DOS.
std::string ResolveDataPath(std::string_view name);

}  // namespace engine
