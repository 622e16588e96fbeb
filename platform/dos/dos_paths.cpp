/*
 * Translates DOS paths into host paths under one root directory and describes host files as DOS
 * directory entries. Resolve walks the leading components with Step and leaves the last one to its
 * caller; FindEntry and ChangeDirectory build on it. LookUp and List both take sorted names from
 * HostNames and filter them through VisibleName and Entry, so they agree on which host file stands
 * for a DOS name. The only state that changes in a DosPaths object is the current directory, set
 * by ChangeDirectory.
 */
#include "platform/dos/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pc {
namespace {

std::atomic<uint64_t> directory_reads{0};

// The real path of the drive's directory: symbolic links on the way to it
// are the user's choice, so they are followed once, here.
std::string RealRoot(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute =
      std::filesystem::absolute(path.empty() ? "." : path, error);
  // weakly_canonical also accepts a path whose tail does not exist. Trailing slashes are then
  // removed, except from "/" itself, because InsideRoot expects root_ to end without one.
  std::string text =
      std::filesystem::weakly_canonical(absolute, error).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An empty `dir` gives the bare name, which keeps Directory values relative to the root, without a
// leading slash.
std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

void PackTime(time_t when, HostEntry& entry) {
  struct tm local {};
  localtime_r(&when, &local);
  // The packed year has seven bits, counted from 1980, so 2107 is the last that fits. 1 June 1994
  // packs as 14, 6 and 1, giving 1CC1h.
  int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  entry.date = uint16_t(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                        local.tm_mday);
  // Seconds are stored in units of two to fit five bits: 12:30:45 becomes 63D6h, which reads back
  // as 12:30:44.
  entry.time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) |
                        (local.tm_sec / 2));
}

// Directories and regular files are DOS entries; devices, sockets and pipes
// are not.
bool FillFromStat(const struct stat& info, HostEntry& entry) {
  if (S_ISDIR(info.st_mode)) {
    entry.attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    entry.attributes = kAttrArchive;
    // Larger files report the highest size 32 bits can hold instead of wrapping to a small one.
    entry.size = uint32_t(std::min<off_t>(info.st_size, UINT32_MAX));
  } else {
    return false;
  }
  // Only the owner's write bit counts, whichever user the process runs as.
  if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
  PackTime(info.st_mtime, entry);
  return true;
}

// The names in a host directory, sorted.
std::vector<std::string> HostNames(const std::string& host_dir) {
  std::vector<std::string> names;
  // Counted before the open, so a directory that cannot be opened counts as well and then yields
  // an empty list.
  ++directory_reads;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) {
    std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  // readdir gives no fixed order. Sorting makes the choice between names such as "README" and
  // "readme" repeatable: byte order puts the upper-case one first.
  std::sort(names.begin(), names.end());
  return names;
}

// The DOS name of a host entry, when DOS can see it at all.
std::optional<dosname::EntryName> VisibleName(std::string_view host_name) {
  auto name = dosname::FromHostName(host_name);
  if (!name || dosname::DeviceNamed(*name)) return std::nullopt;
  return name;
}

// Strips the drive prefix even when it returns false. A path without a prefix counts as C:, and
// "C:FOO" stays relative to the current directory.
bool SplitDrive(std::string_view& path) {
  if (path.size() < 2 || path[1] != ':') return true;
  bool is_c = std::toupper(static_cast<unsigned char>(path[0])) == 'C';
  path.remove_prefix(2);
  return is_c;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "\A\B.TXT" gives "", "A" and "B.TXT". Even an empty path gives one empty part, so Resolve can
// call back() on the result.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

DosPaths::Directory ParentOf(const DosPaths::Directory& dir) {
  size_t slash = dir.find_last_of('/');
  return slash == std::string::npos ? DosPaths::Directory{} : dir.substr(0, slash);
}

}  // namespace

bool SearchAdmits(uint8_t search, uint8_t attributes) {
  if (search == kAttrVolume) return (attributes & kAttrVolume) != 0;
  if (attributes & kAttrVolume) return false;
  // With search 10h a directory (10h) is admitted and a hidden file (02h) is not. Read-only and
  // archive bits are masked out here and never hide an entry.
  uint8_t special = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~search) == 0;
}

uint64_t HostDirectoryReads() { return directory_reads.load(); }

DosPaths::DosPaths(const std::string& drive_root)
    : root_(RealRoot(drive_root)) {}

std::string DosPaths::HostPath(const Directory& dir) const {
  return dir.empty() ? root_ : Join(root_, dir);
}

bool DosPaths::InsideRoot(const std::string& host_path) const {
  char resolved[PATH_MAX];
  if (realpath(host_path.c_str(), resolved) == nullptr) return false;
  std::string_view real = resolved;
  if (root_ == "/") return true;
  // The slash test stops a root of "/data/dos" from admitting "/data/dosx". It cannot work for
  // "/", which already ends in the slash, hence the case above.
  return real == root_ ||
         (real.size() > root_.size() && real.compare(0, root_.size(), root_) == 0 &&
          real[root_.size()] == '/');
}

// A host entry as DOS sees it. A symbolic link counts as what it leads to,
// but only when that lies inside the drive.
std::optional<HostEntry> DosPaths::Entry(const Directory& dir,
                                         const std::string& host_name,
                                         const dosname::EntryName& name) const {
  HostEntry entry;
  entry.name = name;
  entry.host_name = host_name;
  entry.host_path = Join(HostPath(dir), host_name);
  struct stat info {};
  // lstat shows whether the entry is itself a link. For a link, the stat below then replaces
  // `info` with the target's, so size, time and type are the target's. Dangling links drop out
  // because realpath fails on them.
  if (lstat(entry.host_path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode) &&
      (!InsideRoot(entry.host_path) || stat(entry.host_path.c_str(), &info) != 0)) {
    return std::nullopt;
  }
  if (!FillFromStat(info, entry)) return std::nullopt;
  return entry;
}

std::vector<HostEntry> DosPaths::List(const Directory& dir) const {
  std::vector<HostEntry> entries;
  if (!dir.empty()) {
    // These two entries keep an empty host_name. For a directory directly below the root, ".."
    // describes the root.
    const std::pair<const char*, Directory> dots[] = {{".", dir},
                                                      {"..", ParentOf(dir)}};
    for (const auto& [dot, target] : dots) {
      HostEntry entry;
      entry.name = *dosname::FromComponent(dot);
      entry.host_path = HostPath(target);
      struct stat info {};
      if (stat(entry.host_path.c_str(), &info) == 0 && FillFromStat(info, entry)) {
        entries.push_back(std::move(entry));
      }
    }
  }
  // Marks where the real names begin, so that sorting and duplicate removal leave "." and ".." in
  // front.
  size_t dots = entries.size();
  for (const std::string& host_name : HostNames(HostPath(dir))) {
    auto name = VisibleName(host_name);
    if (!name) continue;
    if (auto entry = Entry(dir, host_name, *name)) entries.push_back(std::move(*entry));
  }
  auto first = entries.begin() + std::ptrdiff_t(dots);
  // Stability matters: equal DOS names stay in host order and unique keeps the first, the same one
  // LookUp would return.
  std::stable_sort(first, entries.end(), [](const HostEntry& a, const HostEntry& b) {
    return a.name < b.name;
  });
  entries.erase(std::unique(first, entries.end(),
                            [](const HostEntry& a, const HostEntry& b) {
                              return a.name == b.name;
                            }),
                entries.end());
  return entries;
}

// The entry named `name` in `dir`: the first host name in host order that
// has that DOS name and is an entry DOS can see. Only the candidates are
// looked at more closely.
std::optional<HostEntry> DosPaths::LookUp(const Directory& dir,
                                          const dosname::EntryName& name) const {
  for (const std::string& host_name : HostNames(HostPath(dir))) {
    auto candidate = VisibleName(host_name);
    if (!candidate || *candidate != name) continue;
    // When Entry refuses a candidate, such as a link leading outside the drive, the search goes on
    // to the next host name with the same DOS name.
    if (auto entry = Entry(dir, host_name, name)) return entry;
  }
  return std::nullopt;
}

// One step along a path: "." stays, ".." goes up but never above the
// root, a name goes down into the subdirectory of that name.
bool DosPaths::Step(Directory& dir, std::string_view part) const {
  // Empty parts come from a leading, doubled or trailing separator and do not move.
  if (part.empty() || part == ".") return true;
  if (part == "..") {
    if (dir.empty()) return false;
    dir = ParentOf(dir);
    return true;
  }
  auto name = dosname::FromComponent(part);
  if (!name) return false;
  std::optional<HostEntry> entry = LookUp(dir, *name);
  if (!entry || !(entry->attributes & kAttrDirectory)) return false;
  // The host's own spelling is appended, not the DOS name, since the host file system may
  // distinguish case.
  dir = Join(dir, entry->host_name);
  return true;
}

// The last component is neither looked up nor checked, so it may name something that does not
// exist yet or be a pattern.
DosPaths::Split DosPaths::Resolve(std::string_view dos_path) const {
  Split split;
  if (!SplitDrive(dos_path)) {
    split.error = kErrorPathNotFound;
    return split;
  }
  // For "\A\B.TXT" the walk starts at the root, passes the empty first part, enters "A" and leaves
  // "B.TXT" in `last`.
  Directory dir = !dos_path.empty() && IsSeparator(dos_path.front())
                      ? Directory{}
                      : current_;
  std::vector<std::string_view> parts = Components(dos_path);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!Step(dir, parts[i])) {
      split.error = kErrorPathNotFound;
      return split;
    }
  }
  split.dir = std::move(dir);
  split.last = std::string(parts.back());
  return split;
}

DosPaths::Found DosPaths::FindEntry(std::string_view dos_path) const {
  Found found;
  Split split = Resolve(dos_path);
  if (split.error != 0) {
    found.error = split.error;
    return found;
  }
  auto name = dosname::FromComponent(split.last);
  // Devices are tested before the host directory is read, but after Resolve has succeeded, so
  // "\MISSING\NUL" still fails with error 3.
  if (name && (found.device = dosname::DeviceNamed(*name))) return found;
  if (name && (split.last == "." || split.last == "..")) {
    Directory dir = split.dir;
    struct stat info {};
    // ".." in the root makes Step fail and ends as file not found.
    if (Step(dir, split.last) && stat(HostPath(dir).c_str(), &info) == 0 &&
        FillFromStat(info, found.entry)) {
      found.entry.name = *name;
      found.entry.host_path = HostPath(dir);
      return found;
    }
  } else if (name) {
    if (auto entry = LookUp(split.dir, *name)) {
      found.entry = std::move(*entry);
      return found;
    }
  }
  // Also reached with an invalid or empty last component, as in a path ending in a separator.
  found.error = kErrorFileNotFound;
  return found;
}

uint16_t DosPaths::ChangeDirectory(std::string_view dos_path) {
  Split split = Resolve(dos_path);
  // Step works on the split's copy, so a failure leaves current_ untouched. An empty path succeeds
  // and changes nothing.
  if (split.error != 0 || !Step(split.dir, split.last)) return kErrorPathNotFound;
  current_ = std::move(split.dir);
  return 0;
}

std::string DosPaths::CurrentDosDirectory() const {
  std::string dir = current_;
  for (char& c : dir) {
    c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
  }
  return dir;
}

}  // namespace pc
