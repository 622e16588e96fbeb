// Keys of the PC keyboard by physical position, named by their set-1 scan
// codes. A key's value is its make code; keys of the cursor block, the grey
// keys, right Ctrl, right Alt, keypad Enter and keypad / carry the E0h
// prefix in the high byte, as the keyboard sends them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pc {

enum class ScanKey : uint16_t {
  Escape = 0x01, D1 = 0x02, D2, D3, D4, D5, D6, D7, D8, D9, D0 = 0x0B,
  Minus = 0x0C, Equals = 0x0D, Backspace = 0x0E, Tab = 0x0F,
  Q = 0x10, W, E, R, T, Y, U, I, O, P = 0x19,
  LeftBracket = 0x1A, RightBracket = 0x1B, Enter = 0x1C, LeftCtrl = 0x1D,
  A = 0x1E, S, D, F, G, H, J, K, L = 0x26,
  Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29, LeftShift = 0x2A,
  Backslash = 0x2B,
  Z = 0x2C, X, C, V, B, N, M = 0x32,
  Comma = 0x33, Period = 0x34, Slash = 0x35, RightShift = 0x36,
  KeypadMultiply = 0x37, LeftAlt = 0x38, Space = 0x39, CapsLock = 0x3A,
  F1 = 0x3B, F2, F3, F4, F5, F6, F7, F8, F9, F10 = 0x44,
  NumLock = 0x45, ScrollLock = 0x46,
  Keypad7 = 0x47, Keypad8 = 0x48, Keypad9 = 0x49, KeypadMinus = 0x4A,
  Keypad4 = 0x4B, Keypad5 = 0x4C, Keypad6 = 0x4D, KeypadPlus = 0x4E,
  Keypad1 = 0x4F, Keypad2 = 0x50, Keypad3 = 0x51, Keypad0 = 0x52,
  KeypadPeriod = 0x53, F11 = 0x57, F12 = 0x58,
  // E0h-prefixed keys.
  KeypadEnter = 0xE01C, RightCtrl = 0xE01D, KeypadDivide = 0xE035,
  RightAlt = 0xE038, Home = 0xE047, Up = 0xE048, PageUp = 0xE049,
  Left = 0xE04B, Right = 0xE04D, End = 0xE04F, Down = 0xE050,
  PageDown = 0xE051, Insert = 0xE052, Delete = 0xE053,
};

inline constexpr uint8_t kExtendedPrefix = 0xE0;
inline constexpr uint8_t kBreakBit = 0x80;

constexpr uint8_t MakeCode(ScanKey key) { return uint16_t(key) & 0x7F; }
constexpr bool IsExtended(ScanKey key) { return (uint16_t(key) >> 8) == kExtendedPrefix; }

// The bytes the keyboard sends for a press (`released` false) or a release:
// an optional E0h prefix, then the make code, with bit 7 set on release.
std::vector<uint8_t> ScanBytes(ScanKey key, bool released);

// Key names as the input scripts and the documentation write them
// ("A", "ENTER", "LEFT", "F1", "KP5", ...), case-insensitive.
std::optional<ScanKey> ParseScanKey(std::string_view name);
std::string_view ScanKeyName(ScanKey key);

// The key (and whether Shift is held) that types a printable ASCII
// character on the US layout; nothing for characters no key types.
struct TypedKey {
  ScanKey key;
  bool shift;
};
std::optional<TypedKey> KeyForCharacter(char c);

}  // namespace pc
