// How DOS paths reach the host's file system. Drive C: is the only drive and
// it is one host directory (the one the machine was started in) and nothing
// more: "\" is that directory, ".." never climbs above it, and a symbolic
// link whose target lies outside it does not exist for DOS. Relative paths
// start at the current directory. Separators are "\" or "/". Each component
// is looked up without regard to case among the host entries whose names are
// valid 8.3 names; host entries with other names (long names, several dots,
// names starting with a dot) and entries named like a device do not exist
// for DOS programs.
#pragma once

#include <cstdint>
#include <optional>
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
  std::string host_name;  // the entry's own name in its host directory
  std::string host_path;
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t time = 0;  // DOS packed time and date of the last change
  uint16_t date = 0;
};

// Whether an entry with `attributes` is found by a search for `search`:
// normal files always; hidden, system and directory entries only when asked
// for; a search for exactly the volume label finds only labels.
bool SearchAdmits(uint8_t search, uint8_t attributes);

// How many times a host directory has been read (listed) by DOS so far, in
// this process: directory searches are meant to read each directory once.
uint64_t HostDirectoryReads();

class DosPaths {
 public:
  // `drive_root` is the host directory that is drive C:, and the current
  // directory at start.
  explicit DosPaths(const std::string& drive_root);

  // A directory of the drive, by the host names of its components below the
  // root joined with "/" (empty: the root).
  using Directory = std::string;

  // A path split into its directory and its last component.
  struct Split {
    uint16_t error = 0;  // 3 when the directory part does not resolve
    Directory dir;
    std::string last;  // the last component as given (may be empty)
  };
  Split Resolve(std::string_view dos_path) const;

  // What a path names: an existing host entry, or a device (whatever
  // directory the path gives, as long as that directory exists).
  struct Found {
    uint16_t error = 0;  // 2 when the last component is missing, 3 for the rest
    std::optional<dosname::Device> device;
    HostEntry entry;
  };
  Found FindEntry(std::string_view dos_path) const;

  // The entries of a directory as DOS lists them: "." and ".." first
  // (except in the root), then every entry with a valid 8.3 name, sorted by
  // that name; of host names that differ only in case, the first in host
  // order stands for them.
  std::vector<HostEntry> List(const Directory& dir) const;

  std::string HostPath(const Directory& dir) const;

  // Function 3Bh; error 3 when the path names no directory.
  uint16_t ChangeDirectory(std::string_view dos_path);
  // Function 47h: the current directory below the root, "\"-separated,
  // upper-cased, without a leading backslash.
  std::string CurrentDosDirectory() const;

 private:
  bool Step(Directory& dir, std::string_view part) const;
  std::optional<HostEntry> LookUp(const Directory& dir,
                                  const dosname::EntryName& name) const;
  std::optional<HostEntry> Entry(const Directory& dir,
                                 const std::string& host_name,
                                 const dosname::EntryName& name) const;
  bool InsideRoot(const std::string& host_path) const;

  std::string root_;  // the real path of the drive's host directory
  Directory current_;
};

}  // namespace pc
