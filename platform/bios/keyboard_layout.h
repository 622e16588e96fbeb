// The US keyboard layout as the BIOS keyboard routine applies it: for each
// set-1 make code the keyboard-buffer word (scan code << 8 | ASCII) it
// stores with no shift key, with Shift, with Ctrl and with Alt held. A word
// of 0 means the combination stores nothing.
#pragma once

#include <cstdint>

namespace pc {

struct KeyWords {
  uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// Make codes 01h..58h without the E0h prefix.
const KeyWords& LayoutWords(uint8_t make_code);
// Make codes sent after an E0h prefix (the cursor block, keypad Enter and
// keypad /). Cursor keys give ASCII 0.
const KeyWords& ExtendedLayoutWords(uint8_t make_code);

// True for the letter keys, which Caps Lock shifts.
bool IsLetterKey(uint8_t make_code);
// True for the keypad keys 47h..53h, which Num Lock turns into digits.
bool IsKeypadKey(uint8_t make_code);

}  // namespace pc
