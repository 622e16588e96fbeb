/*
 * Reserves the address space as one host mapping and moves blocks inside it or to and from host
 * buffers. Block calls ask IsPlainRam first: a range clear of the video window and the end of the
 * space goes straight to memcpy or memset, and the rest goes byte by byte through Read8 and
 * Write8, which wrap addresses and reach the adapter. Remapping swaps pages in place, so base_
 * never moves.
 */
#include "platform/machine/memory.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace pc {

namespace {

// Inaccessible pages on both sides of the space: a host pointer that runs
// off either end of it faults at once instead of writing into whatever
// lies next to it.
constexpr size_t kGuardSize = 0x10000;

}  // namespace

Memory::Memory() {
  void* area = mmap(nullptr, kSize + 2 * kGuardSize, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  // The destructor steps back by the same guard size to unmap the whole area.
  base_ = static_cast<uint8_t*>(area) + kGuardSize;
  mprotect(base_, kSize, PROT_READ | PROT_WRITE);
  // The video window is not RAM: a stray host pointer into it faults at once
  // instead of writing pixels nobody sees.
  mprotect(base_ + kVideoBase, kVideoSize, PROT_NONE);
}

Memory::~Memory() { munmap(base_ - kGuardSize, kSize + 2 * kGuardSize); }

uint8_t Memory::ReadVideoByte(uint32_t linear) {
  return video_ ? video_->ReadVideo(uint16_t(linear - kVideoBase)) : 0xFF;
}

void Memory::WriteVideoByte(uint32_t linear, uint8_t value) {
  if (video_) video_->WriteVideo(uint16_t(linear - kVideoBase), value);
}

bool Memory::IsPlainRam(uint32_t linear, uint32_t count) const {
  // Subtracting avoids 32-bit overflow: FFFF0h with count 20h fails because only 10h bytes remain.
  if (linear > kSize || count > kSize - linear) return false;
  return linear + count <= kVideoBase || linear >= kVideoBase + kVideoSize;
}

// Only the start address wraps; a longer access must stay inside the space.
uint8_t* Memory::Host(uint32_t linear) { return base_ + (linear & (kSize - 1)); }

void Memory::Fill(uint32_t linear, uint8_t value, uint32_t count) {
  if (IsPlainRam(linear, count)) {
    std::memset(base_ + linear, value, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) Write8(linear + i, value);
}

void Memory::Copy(uint32_t dest, uint32_t source, uint32_t count) {
  // Overlapping ranges take the ascending loop, which repeats bytes: copying 4 bytes from 100h to
  // 101h fills 101h..104h with the byte at 100h.
  if (IsPlainRam(dest, count) && IsPlainRam(source, count) &&
      (dest + count <= source || source + count <= dest)) {
    std::memcpy(base_ + dest, base_ + source, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) Write8(dest + i, Read8(source + i));
}

void Memory::CopyIn(uint32_t dest, const void* source, uint32_t count) {
  auto* bytes = static_cast<const uint8_t*>(source);
  if (IsPlainRam(dest, count)) {
    std::memcpy(base_ + dest, bytes, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) Write8(dest + i, bytes[i]);
}

void Memory::CopyOut(void* dest, uint32_t source, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(dest);
  if (IsPlainRam(source, count)) {
    std::memcpy(bytes, base_ + source, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) bytes[i] = Read8(source + i);
}

// A zero length passes here, but mmap rejects it, so the mapping calls return false.
static bool IsPageRange(uint32_t linear, uint32_t length) {
  return linear % Memory::kPageSize == 0 && length % Memory::kPageSize == 0 &&
         linear < Memory::kSize && length <= Memory::kSize - linear;
}

bool Memory::MapShared(uint32_t linear, uint32_t length, int fd,
                       uint64_t file_offset) {
  if (!IsPageRange(linear, length) || !IsPlainRam(linear, length)) return false;
  // MAP_FIXED replaces the pages already there, so windows onto the same file offset show the same
  // bytes.
  void* at = mmap(base_ + linear, length, PROT_READ | PROT_WRITE,
                  MAP_SHARED | MAP_FIXED, fd, off_t(file_offset));
  return at != MAP_FAILED;
}

bool Memory::MapPrivate(uint32_t linear, uint32_t length) {
  if (!IsPageRange(linear, length) || !IsPlainRam(linear, length)) return false;
  // The window's former contents do not carry over; a shared object keeps its own bytes.
  void* at = mmap(base_ + linear, length, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  return at != MAP_FAILED;
}

}  // namespace pc
