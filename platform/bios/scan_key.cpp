/*
 * Translates keys between the forms the emulator deals in: scan code bytes for the keyboard
 * controller, names for input scripts, and characters to be typed. Names are looked up in one
 * constant table, scanned from the top in both directions, so its order decides which name a key
 * reports. Characters are found by searching the BIOS layout table backwards, which keeps typing
 * in step with what the interrupt 09h handler will store. Nothing here keeps state between calls.
 */
#include "platform/bios/scan_key.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/bios/keyboard_layout.h"

namespace pc {
namespace {

struct NamedKey {
  std::string_view name;
  ScanKey key;
};

// Every key the emulated keyboard has, under the names the input scripts
// use. Aliases (CTRL, ALT, SHIFT) follow the key they stand for, so the
// first entry of a key is its own name.
constexpr NamedKey kNames[] = {
    {"ESC", ScanKey::Escape}, {"1", ScanKey::D1}, {"2", ScanKey::D2},
    {"3", ScanKey::D3}, {"4", ScanKey::D4}, {"5", ScanKey::D5},
    {"6", ScanKey::D6}, {"7", ScanKey::D7}, {"8", ScanKey::D8},
    {"9", ScanKey::D9}, {"0", ScanKey::D0}, {"MINUS", ScanKey::Minus},
    {"EQUALS", ScanKey::Equals}, {"BACKSPACE", ScanKey::Backspace},
    {"TAB", ScanKey::Tab}, {"Q", ScanKey::Q}, {"W", ScanKey::W},
    {"E", ScanKey::E}, {"R", ScanKey::R}, {"T", ScanKey::T}, {"Y", ScanKey::Y},
    {"U", ScanKey::U}, {"I", ScanKey::I}, {"O", ScanKey::O}, {"P", ScanKey::P},
    {"LBRACKET", ScanKey::LeftBracket}, {"RBRACKET", ScanKey::RightBracket},
    {"ENTER", ScanKey::Enter}, {"LCTRL", ScanKey::LeftCtrl},
    {"CTRL", ScanKey::LeftCtrl}, {"A", ScanKey::A}, {"S", ScanKey::S},
    {"D", ScanKey::D}, {"F", ScanKey::F}, {"G", ScanKey::G}, {"H", ScanKey::H},
    {"J", ScanKey::J}, {"K", ScanKey::K}, {"L", ScanKey::L},
    {"SEMICOLON", ScanKey::Semicolon}, {"APOSTROPHE", ScanKey::Apostrophe},
    {"GRAVE", ScanKey::Grave}, {"LSHIFT", ScanKey::LeftShift},
    {"SHIFT", ScanKey::LeftShift}, {"BACKSLASH", ScanKey::Backslash},
    {"Z", ScanKey::Z}, {"X", ScanKey::X}, {"C", ScanKey::C}, {"V", ScanKey::V},
    {"B", ScanKey::B}, {"N", ScanKey::N}, {"M", ScanKey::M},
    {"COMMA", ScanKey::Comma}, {"PERIOD", ScanKey::Period},
    {"SLASH", ScanKey::Slash}, {"RSHIFT", ScanKey::RightShift},
    {"KPMULTIPLY", ScanKey::KeypadMultiply}, {"LALT", ScanKey::LeftAlt},
    {"ALT", ScanKey::LeftAlt}, {"SPACE", ScanKey::Space},
    {"CAPSLOCK", ScanKey::CapsLock}, {"F1", ScanKey::F1}, {"F2", ScanKey::F2},
    {"F3", ScanKey::F3}, {"F4", ScanKey::F4}, {"F5", ScanKey::F5},
    {"F6", ScanKey::F6}, {"F7", ScanKey::F7}, {"F8", ScanKey::F8},
    {"F9", ScanKey::F9}, {"F10", ScanKey::F10}, {"NUMLOCK", ScanKey::NumLock},
    {"SCROLLLOCK", ScanKey::ScrollLock}, {"KP7", ScanKey::Keypad7},
    {"KP8", ScanKey::Keypad8}, {"KP9", ScanKey::Keypad9},
    {"KPMINUS", ScanKey::KeypadMinus}, {"KP4", ScanKey::Keypad4},
    {"KP5", ScanKey::Keypad5}, {"KP6", ScanKey::Keypad6},
    {"KPPLUS", ScanKey::KeypadPlus}, {"KP1", ScanKey::Keypad1},
    {"KP2", ScanKey::Keypad2}, {"KP3", ScanKey::Keypad3},
    {"KP0", ScanKey::Keypad0}, {"KPPERIOD", ScanKey::KeypadPeriod},
    {"F11", ScanKey::F11}, {"F12", ScanKey::F12},
    {"KPENTER", ScanKey::KeypadEnter}, {"RCTRL", ScanKey::RightCtrl},
    {"KPDIVIDE", ScanKey::KeypadDivide}, {"RALT", ScanKey::RightAlt},
    {"HOME", ScanKey::Home}, {"UP", ScanKey::Up}, {"PGUP", ScanKey::PageUp},
    {"LEFT", ScanKey::Left}, {"RIGHT", ScanKey::Right}, {"END", ScanKey::End},
    {"DOWN", ScanKey::Down}, {"PGDN", ScanKey::PageDown},
    {"INS", ScanKey::Insert}, {"DEL", ScanKey::Delete},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Ranges of different length compare unequal, so "F1" does not match "F10". The casts matter
  // because toupper is undefined for negative char values.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::vector<uint8_t> ScanBytes(ScanKey key, bool released) {
  std::vector<uint8_t> bytes;
  // The prefix goes before the code on release as well as on press, because the interrupt 09h
  // handler applies it to the next byte only and then forgets it.
  if (IsExtended(key)) bytes.push_back(kExtendedPrefix);
  bytes.push_back(uint8_t(MakeCode(key) | (released ? kBreakBit : 0)));
  return bytes;
}

std::optional<ScanKey> ParseScanKey(std::string_view name) {
  for (const NamedKey& entry : kNames) {
    // The whole name must match, with no trimming of spaces. An alias gives the same key as the
    // full name: "ctrl" and "LCTRL" both return LeftCtrl.
    if (SameNameIgnoringCase(entry.name, name)) return entry.key;
  }
  return std::nullopt;
}

std::string_view ScanKeyName(ScanKey key) {
  for (const NamedKey& entry : kNames) {
    // The first match wins, so LeftCtrl reports "LCTRL" and not its alias "CTRL". An alias placed
    // ahead of the full name would change the result.
    if (entry.key == key) return entry.name;
  }
  // No entry has this name, so ParseScanKey does not accept it back.
  return "?";
}

// Searches the main block of the layout (01h..39h), so that characters
// the keypad also types come from the main keys.
std::optional<TypedKey> KeyForCharacter(char c) {
  uint8_t ascii = static_cast<uint8_t>(c);
  // Without this test, control codes would match table entries: 1Bh would press Esc, and 0 would
  // match Shift+Tab, whose word 0F00h has ASCII 0.
  if (ascii < 0x20 && c != '\n' && c != '\t') return std::nullopt;
  // Enter's plain word carries 0Dh, and 0Ah stands only in the Ctrl column, which the search below
  // does not look at.
  if (c == '\n') return TypedKey{ScanKey::Enter, false};
  // The lowest code wins: '*' is found as Shift+8 (09h) before the keypad key at 37h is reached.
  for (uint8_t code = 0x01; code <= 0x39; ++code) {
    const KeyWords& words = LayoutWords(code);
    // The plain column is tried first, so a space, which is the same in both columns, is typed
    // without Shift.
    if (words.normal != 0 && (words.normal & 0xFF) == ascii) {
      return TypedKey{ScanKey(code), false};
    }
    if (words.shift != 0 && (words.shift & 0xFF) == ascii) {
      // 'A' is found in the shift column of 1Eh and so needs Shift. This holds while Caps Lock is
      // off; with it on, Translate would swap the case.
      return TypedKey{ScanKey(code), true};
    }
  }
  return std::nullopt;
}

}  // namespace pc
