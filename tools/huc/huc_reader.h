// Host-side reader of the engine's data files. It runs the engine's own
// decoder core over a file held in memory, so what it unpacks is exactly
// what the engine's loaders read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace huc {

// How the file is walked from member to member.
enum class Walk {
  // Each compressed member gives its declared decoded length; a plain
  // member runs to the end of the file (what a loader reading the file in
  // one piece sees).
  kMembers,
  // As the sprite and tile library loaders walk a library: record by record
  // (its size from the record header), moving to the next member after each
  // record of a plain member and after a compressed member's data ends.
  kSpriteRecords,
};

struct MemberInfo {
  int32_t offset = 0;  // file position of the member's first byte
  bool compressed = false;
  int64_t decoded_bytes = 0;  // bytes read from it in this walk
  int32_t data_size = 0;      // as the reader has it
  int32_t end_bit = 0;
};

struct Unpacked {
  std::vector<uint8_t> data;
  std::vector<MemberInfo> members;
  std::string error;  // empty when the whole file was read
};

Unpacked Unpack(std::span<const uint8_t> file, Walk walk);

}  // namespace huc
