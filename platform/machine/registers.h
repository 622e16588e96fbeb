// The CPU-level vocabulary shared by the machine and the programs it runs:
// machine time, far addresses and the register set a handler receives.
#pragma once

#include <cstdint>

namespace pc {

// Machine time in nanoseconds since the machine was switched on.
using Nanos = int64_t;

constexpr Nanos kMicrosecond = 1'000;
constexpr Nanos kMillisecond = 1'000'000;
constexpr Nanos kSecond = 1'000'000'000;

// A real-mode segment:offset address.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;

  // Linear address inside the 1 MiB address space (wraps like an 8086).
  constexpr uint32_t Linear() const {
    return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
  }
  constexpr bool IsNull() const { return offset == 0 && segment == 0; }
  friend constexpr bool operator==(FarPtr a, FarPtr b) {
    return a.offset == b.offset && a.segment == b.segment;
  }
};

constexpr FarPtr MakeFarPtr(uint16_t segment, uint16_t offset) {
  return FarPtr{offset, segment};
}

// Flag bits of the FLAGS register that handlers and callers use.
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kInterruptFlag = 0x0200;

// The registers a software or hardware interrupt handler receives and
// returns. A handler reports through them exactly as a BIOS or DOS routine
// does (results in AX/BX/..., carry flag for failure).
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (uint16_t{v} << 8); }
  void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void set_bh(uint8_t v) { bx = (bx & 0x00FF) | (uint16_t{v} << 8); }
  void set_cl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void set_ch(uint8_t v) { cx = (cx & 0x00FF) | (uint16_t{v} << 8); }
  void set_dl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void set_dh(uint8_t v) { dx = (dx & 0x00FF) | (uint16_t{v} << 8); }

  bool carry() const { return flags & kCarryFlag; }
  void set_carry(bool on) {
    flags = on ? (flags | kCarryFlag) : (flags & ~kCarryFlag);
  }
  bool zero() const { return flags & kZeroFlag; }
  void set_zero(bool on) {
    flags = on ? (flags | kZeroFlag) : (flags & ~kZeroFlag);
  }
};

}  // namespace pc
