// The heap in the program's memory block: blocks rounded to 8 bytes and
// handed out as normalised pointers (offset 0..15), so that a block that
// must start on a paragraph needs at most 15 spare bytes.
#include <algorithm>
#include <iterator>

#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace rt {
namespace {

constexpr uint32_t kGranule = 8;
constexpr int kInvalidPointerError = 204;

detail::Heap& heap() { return detail::state().heap; }

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
uint32_t Rounded(uint32_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }

// Linear 0x12348 becomes 1234:0008. Block starts are multiples of 8, so their offsets are 0 or 8.
pc::FarPtr Normalised(uint32_t linear) {
  return pc::MakeFarPtr(uint16_t(linear >> 4), uint16_t(linear & 15));
}

// Free blocks that reach the top give their room back to it.
void LowerTop() {
  detail::Heap& h = heap();
  while (!h.free_blocks.empty()) {
    auto last = std::prev(h.free_blocks.end());
    if (last->first + last->second != h.top) break;
    h.top = last->first;
    h.free_blocks.erase(last);
  }
}

uint32_t LargestFree() {
  detail::Heap& h = heap();
  // The untouched room above the top counts as one more free block. LowerTop has already merged
  // into it any free block that touched it.
  uint32_t largest = h.end - h.top;
  for (const auto& [start, size] : h.free_blocks) largest = std::max(largest, size);
  return largest;
}

}  // namespace

void detail::ResetHeap(uint32_t origin, uint32_t end) {
  detail::Heap& h = heap();
  h = detail::Heap{};
  h.origin = Rounded(origin);
  h.top = h.origin;
  // The end is rounded down and never lies below the origin, so the unsigned end - top cannot
  // wrap, and a block too small for a heap gives an empty one.
  h.end = std::max(h.origin, end & ~(kGranule - 1));
}

pc::FarPtr GetMem(uint32_t size) {
  if (size == 0 || size > kMaxHeapBlock) return {};
  detail::Heap& h = heap();
  uint32_t needed = Rounded(size);
  // First fit from the lowest address. Asking for 10 bytes when a free block of 32 starts at
  // 0x1000 takes 16 and leaves 16 free at 0x1010.
  for (auto it = h.free_blocks.begin(); it != h.free_blocks.end(); ++it) {
    if (it->second < needed) continue;
    uint32_t start = it->first;
    uint32_t rest = it->second - needed;
    h.free_blocks.erase(it);
    if (rest > 0) h.free_blocks[start + needed] = rest;
    return Normalised(start);
  }
  if (h.end - h.top < needed) return {};
  uint32_t start = h.top;
  h.top += needed;
  return Normalised(start);
}

void FreeMem(pc::FarPtr block, uint32_t size) {
  if (block.IsNull() || size == 0) return;
  detail::Heap& h = heap();
  uint32_t start = block.Linear();
  uint32_t length = Rounded(size);
  // The first free block at or after start; with the one before it, these are the two neighbours
  // that can overlap or adjoin the returned block.
  auto next = h.free_blocks.lower_bound(start);
  bool inside = start >= h.origin && start % kGranule == 0 &&
                length <= h.top - start;
  bool overlaps_next = next != h.free_blocks.end() && next->first < start + length;
  bool overlaps_previous =
      next != h.free_blocks.begin() &&
      std::prev(next)->first + std::prev(next)->second > start;
  // RunError does not return, so a rejected pointer leaves the free list unchanged.
  if (!inside || overlaps_next || overlaps_previous) RunError(kInvalidPointerError);
  // Joining both neighbours keeps free room in one piece. With 16 bytes free at 0x1000 and at
  // 0x1020, returning 16 at 0x1010 first grows to 32 with the next block, then makes the previous
  // one 48.
  if (next != h.free_blocks.end() && next->first == start + length) {
    length += next->second;
    next = h.free_blocks.erase(next);
  }
  if (next != h.free_blocks.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      previous->second += length;
      LowerTop();
      return;
    }
  }
  h.free_blocks[start] = length;
  LowerTop();
}

uint32_t MemAvail() {
  detail::Heap& h = heap();
  uint32_t total = h.end - h.top;
  for (const auto& [start, size] : h.free_blocks) total += size;
  return total;
}

uint32_t MaxAvail() { return LargestFree(); }

pc::FarPtr HeapMark() { return Normalised(heap().top); }

void HeapRelease(pc::FarPtr mark) {
  detail::Heap& h = heap();
  uint32_t at = std::clamp(mark.Linear(), h.origin, h.top);
  at = Rounded(at);
  h.free_blocks.erase(h.free_blocks.lower_bound(at), h.free_blocks.end());
  if (!h.free_blocks.empty()) {
    // A free block that straddles the mark keeps just its part below it. That part now ends at the
    // new top, so LowerTop hands it back too.
    auto last = std::prev(h.free_blocks.end());
    if (last->first + last->second > at) last->second = at - last->first;
  }
  h.top = std::min(h.top, at);
  LowerTop();
}

}  // namespace rt
