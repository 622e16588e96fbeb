// Addresses in the BIOS data area (segment 0040h) and the ROM that the
// system BIOS keeps, as linear addresses.
#pragma once

#include <cstdint>

namespace pc::bda {

constexpr uint32_t kBase = 0x400;
constexpr uint32_t kEquipment = kBase + 0x10;        // word
constexpr uint32_t kMemorySize = kBase + 0x13;       // word, KiB
constexpr uint32_t kShiftFlags = kBase + 0x17;       // byte
constexpr uint32_t kShiftFlags2 = kBase + 0x18;      // byte: left keys, held locks
constexpr uint32_t kKeyBufferHead = kBase + 0x1A;    // word, offset in 0040h
constexpr uint32_t kKeyBufferTail = kBase + 0x1C;    // word
constexpr uint16_t kKeyBufferStart = 0x1E;           // offsets in 0040h
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint32_t kTickCount = kBase + 0x6C;        // dword
constexpr uint32_t kMidnightFlag = kBase + 0x70;     // byte
constexpr uint32_t kKeyBufferStartPtr = kBase + 0x80;  // word
constexpr uint32_t kKeyBufferEndPtr = kBase + 0x82;    // word
constexpr uint32_t kKeyboardStatus3 = kBase + 0x96;  // byte: E0h seen, right keys

// Ticks in a day: the count wraps to 0 here and the midnight flag is set.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// 40:17h shift flags.
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04,
                  kAlt = 0x08, kScrollLockOn = 0x10, kNumLockOn = 0x20,
                  kCapsLockOn = 0x40, kInsertOn = 0x80;
// 40:18h: left Ctrl and left Alt down, and the lock keys held (so a held
// lock key toggles once, not with every repeat).
constexpr uint8_t kLeftCtrlDown = 0x01, kLeftAltDown = 0x02;
// 40:96h.
constexpr uint8_t kLastWasE0 = 0x02, kRightCtrlDown = 0x04,
                  kRightAltDown = 0x08, kEnhancedKeyboard = 0x10;

// The machine model byte: FCh, an AT-class machine with the event wait.
constexpr uint32_t kModelByte = 0xFFFFE;
constexpr uint8_t kModelAt = 0xFC;

}  // namespace pc::bda
