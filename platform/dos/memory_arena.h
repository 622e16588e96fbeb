// DOS's memory arena: the chain of memory control blocks (MCBs) that covers
// conventional memory from segment 0120h to the top. Each MCB is one
// paragraph ('M', or 'Z' for the last; owner PSP, 0 = free; size in
// paragraphs; the owner's name at offset 8) followed by its block.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine/memory.h"

namespace pc {

// DOS error codes of the memory functions.
constexpr uint16_t kErrorArenaTrashed = 7;
constexpr uint16_t kErrorNoMemory = 8;
constexpr uint16_t kErrorBadBlock = 9;

class MemoryArena {
 public:
  struct Block {
    uint16_t segment;  // first paragraph of the block (the MCB's + 1)
    uint16_t paragraphs;
    uint16_t owner;
  };
  // On success `error` is 0 and `value` the block's segment; with error 8
  // `value` is the largest size that could be had.
  struct Result {
    uint16_t error = 0;
    uint16_t value = 0;
  };

  MemoryArena(Memory& memory, uint16_t first_mcb, uint16_t top);

  // Function 48h: first fit.
  Result Allocate(uint16_t paragraphs, uint16_t owner);
  // Function 49h.
  uint16_t Free(uint16_t segment);
  // Function 4Ah: grows into a following free block or shrinks in place.
  Result Resize(uint16_t segment, uint16_t paragraphs);

  // Size of the largest free block (0 when the chain is damaged).
  uint16_t Largest();
  void SetOwner(uint16_t segment, uint16_t owner, std::string_view name);
  // The blocks in address order (empty when the chain is damaged).
  std::vector<Block> Blocks();
  void FreeAllOwnedBy(uint16_t owner);

 private:
  struct Mcb {
    uint16_t at;
    char kind;
    uint16_t owner;
    uint16_t size;
    uint16_t next() const { return uint16_t(at + size + 1); }
  };
  Mcb ReadMcb(uint16_t at);
  void WriteMcb(const Mcb& mcb);
  // Walks the chain, merging neighbouring free blocks; false if it is damaged.
  bool Walk(std::vector<Mcb>& chain);
  // Leaves `mcb` with `paragraphs` and puts the rest in a free block after it.
  void Split(Mcb& mcb, uint16_t paragraphs);

  Memory& memory_;
  uint16_t first_;
  uint16_t top_;
};

}  // namespace pc
