// The real-mode address space: 1 MiB of bytes, with the 64 KiB video window
// at A0000h handed to the video adapter and page-granular windows that a
// memory board (the expanded-memory driver) can map over plain RAM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/registers.h"

namespace pc {

// What sits behind the video window A000:0000..A000:FFFF.
class VideoWindow {
 public:
  virtual ~VideoWindow() = default;
  virtual uint8_t ReadVideo(uint16_t offset) = 0;
  virtual void WriteVideo(uint16_t offset, uint8_t value) = 0;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  static constexpr uint32_t kVideoBase = 0xA0000;
  static constexpr uint32_t kVideoSize = 0x10000;
  static constexpr uint32_t kPageSize = 0x1000;

  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  void AttachVideoWindow(VideoWindow* window) { video_ = window; }

  // Byte and word access at a linear address; the video window goes to the
  // adapter. Words are little-endian.
  uint8_t Read8(uint32_t linear) {
    linear &= kSize - 1;
    if (IsVideo(linear)) return ReadVideoByte(linear);
    return base_[linear];
  }
  void Write8(uint32_t linear, uint8_t value) {
    linear &= kSize - 1;
    if (IsVideo(linear)) return WriteVideoByte(linear, value);
    base_[linear] = value;
  }
  uint16_t Read16(uint32_t linear) {
    return uint16_t(Read8(linear) | (Read8(linear + 1) << 8));
  }
  void Write16(uint32_t linear, uint16_t value) {
    Write8(linear, value & 0xFF);
    Write8(linear + 1, value >> 8);
  }
  uint32_t Read32(uint32_t linear) {
    return Read16(linear) | (uint32_t{Read16(linear + 2)} << 16);
  }
  void Write32(uint32_t linear, uint32_t value) {
    Write16(linear, value & 0xFFFF);
    Write16(linear + 2, value >> 16);
  }

  uint8_t Read8(FarPtr p) { return Read8(p.Linear()); }
  void Write8(FarPtr p, uint8_t v) { Write8(p.Linear(), v); }
  uint16_t Read16(FarPtr p) { return Read16(p.Linear()); }
  void Write16(FarPtr p, uint16_t v) { Write16(p.Linear(), v); }

  // Block moves in the manner of the string instructions: byte by byte in
  // ascending order, so that copies inside the video window load and store
  // the adapter's latches as the hardware does.
  void Fill(uint32_t linear, uint8_t value, uint32_t count);
  void Copy(uint32_t dest, uint32_t source, uint32_t count);
  void CopyIn(uint32_t dest, const void* source, uint32_t count);
  void CopyOut(void* dest, uint32_t source, uint32_t count);

  // Direct host access to plain RAM for the fast paths of the machine's own
  // services. The range must not touch the video window (it is not RAM).
  uint8_t* Host(uint32_t linear);
  uint8_t* Host(FarPtr p) { return Host(p.Linear()); }
  bool IsPlainRam(uint32_t linear, uint32_t count) const;

  // Page-granular remapping for memory boards: shows `length` bytes of the
  // shared memory object `fd` from `file_offset` at `linear`, or puts
  // zero-filled private RAM back there.
  bool MapShared(uint32_t linear, uint32_t length, int fd, uint64_t file_offset);
  bool MapPrivate(uint32_t linear, uint32_t length);

 private:
  static bool IsVideo(uint32_t linear) {
    return linear - kVideoBase < kVideoSize;
  }
  uint8_t ReadVideoByte(uint32_t linear);
  void WriteVideoByte(uint32_t linear, uint8_t value);

  uint8_t* base_ = nullptr;
  VideoWindow* video_ = nullptr;
};

}  // namespace pc
