// How DOS paths reach the host's file system. Drive C: is the only drive;
// its root "\" is a configured host directory (the host's root by default),
// so a DOS path may reach any host path, as on DOS. Relative paths start at
// the current directory. Separators are "\" or "/". Each component is looked
// up without regard to case among the host entries whose names are valid 8.3
// names; host entries with other names (long names, several dots, names
// starting with a dot) do not exist for DOS programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_names.h"

namespace pc {

constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;

// DOS attribute bits of a directory entry.
constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                  kAttrVolume = 0x08, kAttrDirectory = 0x10,
                  kAttrArchive = 0x20;

struct HostEntry {
  dosname::EntryName name;
  std::string host_path;
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t time = 0;  // DOS packed time and date of the last change
  uint16_t date = 0;
};

// The entries of a host directory as DOS lists them: "." and ".." first
// (except in the root), then every entry with a valid 8.3 name, sorted by
// that name; of host names that differ only in case, the first in host
// order stands for them.
std::vector<HostEntry> ListHostDirectory(const std::string& host_dir,
                                         bool is_root);

// Whether an entry with `attributes` is found by a search for `search`:
// normal files always; hidden, system and directory entries only when asked
// for; a search for exactly the volume label finds only labels.
bool SearchAdmits(uint8_t search, uint8_t attributes);

class DosPaths {
 public:
  DosPaths(std::string drive_root, std::string current_dir);

  // A path split into its host directory and its last component.
  struct Split {
    uint16_t error = 0;  // 3 when the directory part does not resolve
    std::string host_dir;
    std::string last;  // the last component as given (may be empty)
    bool is_root = false;
  };
  Split Resolve(std::string_view dos_path) const;

  // The host path of an existing entry: error 2 when the last component is
  // missing or invalid, 3 when the directory part is.
  struct Found {
    uint16_t error = 0;
    HostEntry entry;
  };
  Found FindEntry(std::string_view dos_path) const;

  const std::string& current_dir() const { return current_dir_; }
  // Function 3Bh; error 3 when the path names no directory.
  uint16_t ChangeDirectory(std::string_view dos_path);
  // Function 47h: the current directory below the root, "\"-separated,
  // upper-cased, without a leading backslash.
  std::string CurrentDosDirectory() const;
  bool IsRoot(const std::string& host_dir) const { return host_dir == root_; }

 private:
  std::string Parent(const std::string& host_dir) const;

  std::string root_;
  std::string current_dir_;
};

}  // namespace pc
