/*
 * Allocates, frees and resizes blocks in a chain whose headers lie in the machine's own memory. No
 * copy of the chain is kept between calls: Allocate, Free and Resize first have Walk read and
 * check it, then write changed headers back. Walk also joins neighbouring free blocks, which is
 * why Free only has to clear the owner. Sizes are in paragraphs of 16 bytes and exclude the
 * one-paragraph header.
 */
#include "platform/dos/memory_arena.h"

#include <algorithm>
#include <cstring>

namespace pc {

MemoryArena::MemoryArena(Memory& memory, uint16_t first_mcb, uint16_t top)
    : memory_(memory), first_(first_mcb), top_(top) {
  // One free block covers everything but its own header: with first_ 0120h and top_ A000h its size
  // is 9EDFh.
  WriteMcb(Mcb{first_, 'Z', 0, uint16_t(top_ - first_ - 1)});
}

MemoryArena::Mcb MemoryArena::ReadMcb(uint16_t at) {
  uint32_t linear = uint32_t{at} << 4;
  return Mcb{at, char(memory_.Read8(linear)), memory_.Read16(linear + 1),
             memory_.Read16(linear + 3)};
}

void MemoryArena::WriteMcb(const Mcb& mcb) {
  uint32_t linear = uint32_t{mcb.at} << 4;
  memory_.Write8(linear, uint8_t(mcb.kind));
  memory_.Write16(linear + 1, mcb.owner);
  memory_.Write16(linear + 3, mcb.size);
}

bool MemoryArena::Walk(std::vector<Mcb>& chain) {
  chain.clear();
  uint16_t at = first_;
  while (true) {
    Mcb mcb = ReadMcb(at);
    bool last = mcb.kind == 'Z';
    // A wrong kind or a block reaching past top_ means the chain is damaged. Clearing it keeps
    // callers that ignore the result, such as Largest and Blocks, from using half a chain.
    if ((!last && mcb.kind != 'M') || uint32_t{mcb.at} + mcb.size + 1 > top_) {
      chain.clear();
      return false;
    }
    if (!chain.empty() && chain.back().owner == 0 && mcb.owner == 0) {
      Mcb& previous = chain.back();
      // The second header becomes usable space: free blocks of 10 and 5 paragraphs join into one
      // of 16. Taking over the kind keeps the end mark when the second was last.
      previous.size = uint16_t(previous.size + mcb.size + 1);
      previous.kind = mcb.kind;
      WriteMcb(previous);
    } else {
      chain.push_back(mcb);
    }
    if (last) return true;
    at = mcb.next();
  }
}

// Cutting 100 paragraphs to 40 leaves a free block of 59, one going to the new header. When
// nothing is cut off nothing is written, so callers write `mcb` themselves.
void MemoryArena::Split(Mcb& mcb, uint16_t paragraphs) {
  if (paragraphs >= mcb.size) return;
  Mcb rest{uint16_t(mcb.at + paragraphs + 1), mcb.kind, 0,
           uint16_t(mcb.size - paragraphs - 1)};
  mcb.kind = 'M';
  mcb.size = paragraphs;
  WriteMcb(rest);
  WriteMcb(mcb);
}

// Takes the first free block that is large enough, from the lowest address up. Failure is reached
// only after the whole chain is seen, so `largest` then covers every free block.
MemoryArena::Result MemoryArena::Allocate(uint16_t paragraphs, uint16_t owner) {
  std::vector<Mcb> chain;
  if (!Walk(chain)) return {kErrorArenaTrashed, 0};
  uint16_t largest = 0;
  for (Mcb& mcb : chain) {
    if (mcb.owner != 0) continue;
    largest = std::max(largest, mcb.size);
    if (mcb.size < paragraphs) continue;
    Split(mcb, paragraphs);
    mcb.owner = owner;
    WriteMcb(mcb);
    return {0, uint16_t(mcb.at + 1)};
  }
  return {kErrorNoMemory, largest};
}

uint16_t MemoryArena::Free(uint16_t segment) {
  std::vector<Mcb> chain;
  if (!Walk(chain)) return kErrorArenaTrashed;
  for (Mcb& mcb : chain) {
    if (mcb.at + 1 != segment) continue;
    mcb.owner = 0;
    WriteMcb(mcb);
    return 0;
  }
  return kErrorBadBlock;
}

MemoryArena::Result MemoryArena::Resize(uint16_t segment, uint16_t paragraphs) {
  std::vector<Mcb> chain;
  if (!Walk(chain)) return {kErrorArenaTrashed, 0};
  for (size_t i = 0; i < chain.size(); ++i) {
    Mcb& mcb = chain[i];
    if (mcb.at + 1 != segment) continue;
    uint32_t available = mcb.size;
    bool next_free = i + 1 < chain.size() && chain[i + 1].owner == 0;
    // A block of 20 followed by a free one of 10 can grow to 31, as the header between them is
    // absorbed. The sum is 32 bits wide so it cannot wrap.
    if (next_free) available += chain[i + 1].size + 1u;
    if (paragraphs > available) return {kErrorNoMemory, uint16_t(available)};
    if (paragraphs > mcb.size) {  // take the free block after it in
      // Absorbs the whole neighbour first; Split below then gives back what was not asked for.
      mcb.size = uint16_t(available);
      mcb.kind = chain[i + 1].kind;
    }
    Split(mcb, paragraphs);
    WriteMcb(mcb);
    Walk(chain);  // merges a freed tail with a free block after it
    return {0, segment};
  }
  return {kErrorBadBlock, 0};
}

uint16_t MemoryArena::Largest() {
  std::vector<Mcb> chain;
  Walk(chain);
  uint16_t largest = 0;
  for (const Mcb& mcb : chain) {
    if (mcb.owner == 0) largest = std::max(largest, mcb.size);
  }
  return largest;
}

void MemoryArena::SetOwner(uint16_t segment, uint16_t owner,
                           std::string_view name) {
  // Trusts `segment` without walking the chain, so it must be the start of an existing block, as
  // Allocate returns it.
  Mcb mcb = ReadMcb(uint16_t(segment - 1));
  mcb.owner = owner;
  WriteMcb(mcb);
  char field[8] = {};
  // Longer names are cut to eight bytes, shorter ones padded with zeros; a name of exactly eight
  // has no terminator.
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
  memory_.CopyIn((uint32_t{mcb.at} << 4) + 8, field, sizeof field);
}

std::vector<MemoryArena::Block> MemoryArena::Blocks() {
  std::vector<Mcb> chain;
  Walk(chain);
  std::vector<Block> blocks;
  for (const Mcb& mcb : chain) {
    blocks.push_back(Block{uint16_t(mcb.at + 1), mcb.size, mcb.owner});
  }
  return blocks;
}

void MemoryArena::FreeAllOwnedBy(uint16_t owner) {
  // Blocks returns a copy, so the loop is unaffected when Free walks and merges the chain.
  for (const Block& block : Blocks()) {
    if (block.owner == owner) Free(block.segment);
  }
  // Free clears the owner after its own walk, so one more walk is needed to join the last freed
  // block with its neighbours.
  std::vector<Mcb> chain;
  Walk(chain);
}

}  // namespace pc
