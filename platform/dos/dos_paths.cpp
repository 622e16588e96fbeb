#include "platform/dos/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace pc {
namespace {

std::string Canonical(const std::string& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(
      std::filesystem::absolute(path.empty() ? "." : path), error);
  std::string text = canonical.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void PackTime(time_t when, HostEntry& entry) {
  struct tm local {};
  localtime_r(&when, &local);
  int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  entry.date = uint16_t(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                        local.tm_mday);
  entry.time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) |
                        (local.tm_sec / 2));
}

bool MakeEntry(const std::string& host_path, const dosname::EntryName& name,
               HostEntry& entry) {
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0) return false;
  entry.name = name;
  entry.host_path = host_path;
  if (S_ISDIR(info.st_mode)) {
    entry.attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    entry.attributes = kAttrArchive;
    entry.size = uint32_t(std::min<off_t>(info.st_size, UINT32_MAX));
  } else {
    return false;  // devices, sockets and pipes are not DOS files
  }
  if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
  PackTime(info.st_mtime, entry);
  return true;
}

std::vector<std::string> HostNames(const std::string& host_dir) {
  std::vector<std::string> names;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) names.emplace_back(item->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool SplitDrive(std::string_view& path) {
  if (path.size() < 2 || path[1] != ':') return true;
  bool is_c = std::toupper(static_cast<unsigned char>(path[0])) == 'C';
  path.remove_prefix(2);
  return is_c;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<HostEntry> ListHostDirectory(const std::string& host_dir,
                                         bool is_root) {
  std::vector<HostEntry> dots;
  std::vector<HostEntry> entries;
  for (const std::string& host_name : HostNames(host_dir)) {
    bool is_dot = host_name == "." || host_name == "..";
    if (is_dot && is_root) continue;
    auto name = is_dot ? dosname::FromComponent(host_name)
                       : dosname::FromHostName(host_name);
    HostEntry entry;
    if (!name || !MakeEntry(Join(host_dir, host_name), *name, entry)) continue;
    (is_dot ? dots : entries).push_back(std::move(entry));
  }
  auto by_name = [](const HostEntry& a, const HostEntry& b) {
    return a.name < b.name;
  };
  std::stable_sort(entries.begin(), entries.end(), by_name);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const HostEntry& a, const HostEntry& b) {
                              return a.name == b.name;
                            }),
                entries.end());
  std::sort(dots.begin(), dots.end(), by_name);
  dots.insert(dots.end(), entries.begin(), entries.end());
  return dots;
}

bool SearchAdmits(uint8_t search, uint8_t attributes) {
  if (search == kAttrVolume) return (attributes & kAttrVolume) != 0;
  if (attributes & kAttrVolume) return false;
  uint8_t special = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~search) == 0;
}

DosPaths::DosPaths(std::string drive_root, std::string current_dir)
    : root_(Canonical(drive_root)), current_dir_(Canonical(current_dir)) {}

std::string DosPaths::Parent(const std::string& host_dir) const {
  if (host_dir == root_) return host_dir;
  size_t slash = host_dir.find_last_of('/');
  return slash == 0 ? std::string("/") : host_dir.substr(0, slash);
}

DosPaths::Split DosPaths::Resolve(std::string_view dos_path) const {
  Split split;
  if (!SplitDrive(dos_path)) {
    split.error = kErrorPathNotFound;
    return split;
  }
  std::string dir = current_dir_;
  if (!dos_path.empty() && IsSeparator(dos_path.front())) dir = root_;
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || IsSeparator(dos_path[i])) {
      parts.push_back(dos_path.substr(start, i - start));
      start = i + 1;
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      dir = Parent(dir);
      continue;
    }
    auto name = dosname::FromComponent(part);
    const HostEntry* found = nullptr;
    std::vector<HostEntry> entries = ListHostDirectory(dir, dir == root_);
    for (const HostEntry& entry : entries) {
      if (name && entry.name == *name) found = &entry;
    }
    if (found == nullptr || !(found->attributes & kAttrDirectory)) {
      split.error = kErrorPathNotFound;
      return split;
    }
    dir = found->host_path;
  }
  split.host_dir = dir;
  split.last = std::string(parts.back());
  split.is_root = dir == root_;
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
  if (name && (split.last == "." || split.last == "..")) {
    std::string dir =
        split.last == "." ? split.host_dir : Parent(split.host_dir);
    if (MakeEntry(dir, *name, found.entry)) return found;
  }
  if (name) {
    for (HostEntry& entry : ListHostDirectory(split.host_dir, split.is_root)) {
      if (entry.name == *name) {
        found.entry = std::move(entry);
        return found;
      }
    }
  }
  found.error = kErrorFileNotFound;
  return found;
}

uint16_t DosPaths::ChangeDirectory(std::string_view dos_path) {
  Split split = Resolve(dos_path);
  if (split.error != 0) return kErrorPathNotFound;
  if (split.last.empty()) {
    current_dir_ = split.host_dir;
    return 0;
  }
  Found found = FindEntry(dos_path);
  if (found.error != 0 || !(found.entry.attributes & kAttrDirectory)) {
    return kErrorPathNotFound;
  }
  current_dir_ = Canonical(found.entry.host_path);
  return 0;
}

std::string DosPaths::CurrentDosDirectory() const {
  std::string relative;
  if (current_dir_.size() > root_.size() &&
      current_dir_.compare(0, root_.size(), root_) == 0) {
    relative = current_dir_.substr(root_ == "/" ? 1 : root_.size() + 1);
  }
  for (char& c : relative) {
    c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
  }
  return relative;
}

}  // namespace pc
