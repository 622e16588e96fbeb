// The listings behind directory searches (find first/next). A find first
// lists its directory once and keeps the listing; the find nexts of that
// search walk it, so a whole search reads the host directory once. The
// search record in the program's transfer area holds only a number for the
// directory, so that any number of searches, in any directories, may run
// interleaved. Listings are kept for the directories searched most
// recently; a search whose listing was dropped meanwhile lists its
// directory again once.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_paths.h"

namespace pc {

class SearchListings {
 public:
  explicit SearchListings(const DosPaths& paths) : paths_(paths) {}

  // Lists `dir` afresh for a new search; gives the number a search record
  // keeps for it.
  uint32_t Begin(const DosPaths::Directory& dir);
  // The listing of the directory with that number; null for a number no
  // search was given.
  const std::vector<HostEntry>* Listing(uint32_t number);

 private:
  static constexpr size_t kKeptListings = 32;

  struct Kept {
    uint32_t number;
    std::vector<HostEntry> entries;
  };
  const std::vector<HostEntry>& Keep(uint32_t number);

  const DosPaths& paths_;
  std::vector<DosPaths::Directory> directories_;  // by number
  std::unordered_map<DosPaths::Directory, uint32_t> numbers_;
  std::list<Kept> kept_;  // most recently used first
};

}  // namespace pc
