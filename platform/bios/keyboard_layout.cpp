/*
 * Turns a make code into the words the interrupt 09h handler may store. Two tables, one for plain
 * codes and one for codes after an E0h prefix, are built at compile time and indexed directly by
 * make code. The handler picks a column from the shift flags, and the two key-class tests tell it
 * when Caps Lock or Num Lock swaps the plain and shifted columns. KeyForCharacter searches the
 * plain table backwards, so an edit here also changes how characters are typed.
 */
#include "platform/bios/keyboard_layout.h"

#include <array>

namespace pc {
namespace {

// W(0x1E, 'a') gives 1E61h: scan code in the high byte, ASCII in the low byte.
constexpr uint16_t W(uint8_t scan, uint8_t ascii) {
  return uint16_t(scan << 8 | ascii);
}

// A letter key: lower case, upper case, control character, Alt gives 0.
constexpr KeyWords Letter(uint8_t scan, char lower) {
  // Works only for lower-case ASCII letters: 'a' (61h) gives 'A' (41h) and Ctrl+A (01h).
  return {W(scan, uint8_t(lower)), W(scan, uint8_t(lower - 32)),
          W(scan, uint8_t(lower - 96)), W(scan, 0)};
}

// A function key: F1..F10 give scan codes from a base per shift state.
constexpr KeyWords Function(uint8_t scan, int n) {
  // Here n counts from 0, so F1 gives 3Bh, 54h, 5Eh and 68h, and F10 (n = 9) gives 44h, 5Dh, 67h
  // and 71h.
  return {W(scan, 0), W(uint8_t(0x54 + n), 0), W(uint8_t(0x5E + n), 0),
          W(uint8_t(0x68 + n), 0)};
}

constexpr std::array<KeyWords, 0x59> MakeLayout() {
  // Entries not filled in below stay all zero, which makes their keys store nothing.
  std::array<KeyWords, 0x59> t{};
  t[0x01] = {W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0)};
  // The digit row: digits, their shifted signs, Alt gives 78h..83h.
  const char digits[] = "1234567890-=";
  const char shifted[] = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) {
    uint8_t scan = uint8_t(0x02 + i);
    t[scan] = {W(scan, uint8_t(digits[i])), W(scan, uint8_t(shifted[i])), 0,
               W(uint8_t(0x78 + i), 0)};
  }
  // These must follow the loop, which writes whole entries with Ctrl as 0. Ctrl+2 has ASCII 0, but
  // its word 0300h is not 0, so it is still stored.
  t[0x03].ctrl = W(0x03, 0);     // Ctrl+2: NUL
  t[0x07].ctrl = W(0x07, 0x1E);  // Ctrl+6
  t[0x0C].ctrl = W(0x0C, 0x1F);  // Ctrl+-
  t[0x0E] = {W(0x0E, 0x08), W(0x0E, 0x08), W(0x0E, 0x7F), W(0x0E, 0)};
  t[0x0F] = {W(0x0F, 0x09), W(0x0F, 0), W(0x94, 0), W(0xA5, 0)};
  const char top[] = "qwertyuiop";
  for (int i = 0; i < 10; ++i) t[0x10 + i] = Letter(uint8_t(0x10 + i), top[i]);
  t[0x1A] = {W(0x1A, '['), W(0x1A, '{'), W(0x1A, 0x1B), W(0x1A, 0)};
  t[0x1B] = {W(0x1B, ']'), W(0x1B, '}'), W(0x1B, 0x1D), W(0x1B, 0)};
  t[0x1C] = {W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0x1C, 0)};
  const char home[] = "asdfghjkl";
  for (int i = 0; i < 9; ++i) t[0x1E + i] = Letter(uint8_t(0x1E + i), home[i]);
  t[0x27] = {W(0x27, ';'), W(0x27, ':'), 0, W(0x27, 0)};
  t[0x28] = {W(0x28, '\''), W(0x28, '"'), 0, W(0x28, 0)};
  t[0x29] = {W(0x29, '`'), W(0x29, '~'), 0, W(0x29, 0)};
  t[0x2B] = {W(0x2B, '\\'), W(0x2B, '|'), W(0x2B, 0x1C), W(0x2B, 0)};
  const char bottom[] = "zxcvbnm";
  for (int i = 0; i < 7; ++i) t[0x2C + i] = Letter(uint8_t(0x2C + i), bottom[i]);
  t[0x33] = {W(0x33, ','), W(0x33, '<'), 0, W(0x33, 0)};
  t[0x34] = {W(0x34, '.'), W(0x34, '>'), 0, W(0x34, 0)};
  t[0x35] = {W(0x35, '/'), W(0x35, '?'), 0, W(0x35, 0)};
  t[0x37] = {W(0x37, '*'), W(0x37, '*'), W(0x96, 0), W(0x37, 0)};
  t[0x39] = {W(0x39, ' '), W(0x39, ' '), W(0x39, ' '), W(0x39, ' ')};
  for (int n = 0; n < 10; ++n) t[0x3B + n] = Function(uint8_t(0x3B + n), n);
  // The keypad: cursor words without Num Lock (ASCII 0), digits with it
  // (the shift column), Ctrl gives its own scan codes.
  struct Pad {
    uint8_t scan;
    char digit;
    uint8_t ctrl;
  };
  constexpr Pad pad[] = {{0x47, '7', 0x77}, {0x48, '8', 0x8D}, {0x49, '9', 0x84},
                         {0x4B, '4', 0x73}, {0x4C, '5', 0x8F}, {0x4D, '6', 0x74},
                         {0x4F, '1', 0x75}, {0x50, '2', 0x91}, {0x51, '3', 0x76},
                         {0x52, '0', 0x92}, {0x53, '.', 0x93}};
  for (const Pad& p : pad) {
    // Num Lock flips the shift state in Translate, so Shift with Num Lock on gives the cursor word
    // again. The Alt word is 0: Alt with these keys stores nothing.
    t[p.scan] = {W(p.scan, 0), W(p.scan, uint8_t(p.digit)), W(p.ctrl, 0), 0};
  }
  t[0x4A] = {W(0x4A, '-'), W(0x4A, '-'), W(0x8E, 0), W(0x4A, 0)};
  t[0x4E] = {W(0x4E, '+'), W(0x4E, '+'), W(0x90, 0), W(0x4E, 0)};
  // F11 and F12 store scan codes unlike their make codes: plain F11 arrives as 57h and is stored
  // as 8500h.
  t[0x57] = {W(0x85, 0), W(0x87, 0), W(0x89, 0), W(0x8B, 0)};
  t[0x58] = {W(0x86, 0), W(0x88, 0), W(0x8A, 0), W(0x8C, 0)};
  return t;
}

constexpr std::array<KeyWords, 0x54> MakeExtendedLayout() {
  std::array<KeyWords, 0x54> t{};
  t[0x1C] = {W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0xA6, 0)};
  t[0x35] = {W(0x35, '/'), W(0x35, '/'), W(0x95, 0), W(0xA4, 0)};
  struct Cursor {
    uint8_t scan, ctrl, alt;
  };
  constexpr Cursor cursor[] = {{0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98},
                               {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
                               {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F},
                               {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1},
                               {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3}};
  for (const Cursor& c : cursor) {
    // The shift column repeats the plain one, so Shift never turns these keys into digits. Unlike
    // their keypad twins, they do store a word with Alt.
    t[c.scan] = {W(c.scan, 0), W(c.scan, 0), W(c.ctrl, 0), W(c.alt, 0)};
  }
  return t;
}

constexpr std::array<KeyWords, 0x59> kLayout = MakeLayout();
constexpr std::array<KeyWords, 0x54> kExtendedLayout = MakeExtendedLayout();
constexpr KeyWords kNothing{};

}  // namespace

const KeyWords& LayoutWords(uint8_t make_code) {
  // A make code can be as high as 7Fh, past the end of the table, and then gets the all-zero
  // entry. The reference is to a constant and stays valid.
  return make_code < kLayout.size() ? kLayout[make_code] : kNothing;
}

const KeyWords& ExtendedLayoutWords(uint8_t make_code) {
  return make_code < kExtendedLayout.size() ? kExtendedLayout[make_code] : kNothing;
}

bool IsLetterKey(uint8_t make_code) {
  // The ranges must match the three letter rows filled in by MakeLayout.
  return (make_code >= 0x10 && make_code <= 0x19) ||
         (make_code >= 0x1E && make_code <= 0x26) ||
         (make_code >= 0x2C && make_code <= 0x32);
}

bool IsKeypadKey(uint8_t make_code) {
  // Minus (4Ah) and plus (4Eh) give the same word in both columns, so Num Lock has nothing to
  // switch. The E0h cursor keys share these codes, so the caller must rule out the prefix first.
  return make_code >= 0x47 && make_code <= 0x53 && make_code != 0x4A &&
         make_code != 0x4E;
}

}  // namespace pc
