// The keyboard as a set of keys held down: the program's own interrupt 9
// handler keeps one byte per scan code. The mouse, through the mouse
// driver's interrupt 33h, is a relative controller.
#pragma once

#include <cstdint>

namespace maze {

// Set-1 make codes of the keys the program uses.
enum ScanCode : uint8_t {
  kEsc = 0x01, kKeyY = 0x15, kKeyP = 0x19, kKeyD = 0x20, kKeyN = 0x31,
  kAlt = 0x38, kSpace = 0x39, kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D,
  kF4 = 0x3E, kF5 = 0x3F, kF9 = 0x43, kUp = 0x48, kPadMinus = 0x4A,
  kLeft = 0x4B, kRight = 0x4D, kPadPlus = 0x4E, kDown = 0x50,
};

// 80h while the key is down. Written by the interrupt handler at any
// delivery point, so every read goes to memory.
extern volatile uint8_t KeyDown[128];
// 80h after the last event was a press, 0 after a release.
extern volatile uint8_t AnyKeyDown;
extern bool MousePresent;

// Unit set-up: clears the table, saves the interrupt 9 vector and links
// KeyboardExitHook into the exit chain.
void KeyboardSetUp();
void InstallKeyboard();
void RestoreKeyboard();
void KeyboardExitHook();
// A full press and release of `scan` (a press already under way counts).
void WaitKeyPress(uint8_t scan);
// Waits until any key is down.
void WaitAnyKey();

bool MouseReset();
void MouseHide();
int16_t MouseX();
int16_t MouseY();
bool MouseRightButton();
void MouseSetPos(int16_t x, int16_t y);
void MouseSetRange(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y);

}  // namespace maze
