/*
 * Translates SDL scancodes into ScanKey values by searching one constant table. Scancodes name a
 * key's place and not its label, so the host's keyboard layout has no influence: on a French
 * keyboard the key labelled A sits at the place of the US Q and gives ScanKey::Q. There is no
 * state, so calls may come in any order and from any thread.
 */
#include "platform/frontend/sdl_keymap.h"

#include <utility>

namespace pc {
namespace {

// Each scancode stands here once, but several may share a ScanKey: three of them give Backslash,
// and the result no longer tells which was pressed. Keys with the same label at different places
// have entries of their own: the keypad's 7 is Keypad7 and never Home, whatever the state of Num
// Lock, and left and right Ctrl, Alt and Shift stay apart. SDL's name NUMLOCKCLEAR covers Num Lock
// on PC keyboards and Clear on Mac ones.
constexpr std::pair<SDL_Scancode, ScanKey> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, ScanKey::Escape}, {SDL_SCANCODE_1, ScanKey::D1},
    {SDL_SCANCODE_2, ScanKey::D2}, {SDL_SCANCODE_3, ScanKey::D3},
    {SDL_SCANCODE_4, ScanKey::D4}, {SDL_SCANCODE_5, ScanKey::D5},
    {SDL_SCANCODE_6, ScanKey::D6}, {SDL_SCANCODE_7, ScanKey::D7},
    {SDL_SCANCODE_8, ScanKey::D8}, {SDL_SCANCODE_9, ScanKey::D9},
    {SDL_SCANCODE_0, ScanKey::D0}, {SDL_SCANCODE_MINUS, ScanKey::Minus},
    {SDL_SCANCODE_EQUALS, ScanKey::Equals}, {SDL_SCANCODE_BACKSPACE, ScanKey::Backspace},
    {SDL_SCANCODE_TAB, ScanKey::Tab}, {SDL_SCANCODE_Q, ScanKey::Q},
    {SDL_SCANCODE_W, ScanKey::W}, {SDL_SCANCODE_E, ScanKey::E},
    {SDL_SCANCODE_R, ScanKey::R}, {SDL_SCANCODE_T, ScanKey::T},
    {SDL_SCANCODE_Y, ScanKey::Y}, {SDL_SCANCODE_U, ScanKey::U},
    {SDL_SCANCODE_I, ScanKey::I}, {SDL_SCANCODE_O, ScanKey::O},
    {SDL_SCANCODE_P, ScanKey::P}, {SDL_SCANCODE_LEFTBRACKET, ScanKey::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, ScanKey::RightBracket}, {SDL_SCANCODE_RETURN, ScanKey::Enter},
    {SDL_SCANCODE_LCTRL, ScanKey::LeftCtrl}, {SDL_SCANCODE_A, ScanKey::A},
    {SDL_SCANCODE_S, ScanKey::S}, {SDL_SCANCODE_D, ScanKey::D},
    {SDL_SCANCODE_F, ScanKey::F}, {SDL_SCANCODE_G, ScanKey::G},
    {SDL_SCANCODE_H, ScanKey::H}, {SDL_SCANCODE_J, ScanKey::J},
    {SDL_SCANCODE_K, ScanKey::K}, {SDL_SCANCODE_L, ScanKey::L},
    {SDL_SCANCODE_SEMICOLON, ScanKey::Semicolon}, {SDL_SCANCODE_APOSTROPHE, ScanKey::Apostrophe},
    {SDL_SCANCODE_GRAVE, ScanKey::Grave}, {SDL_SCANCODE_LSHIFT, ScanKey::LeftShift},
    {SDL_SCANCODE_BACKSLASH, ScanKey::Backslash},
    // The key beside left Shift on 102-key boards sits at the backslash's
    // place of the US matrix.
    {SDL_SCANCODE_NONUSBACKSLASH, ScanKey::Backslash},
    {SDL_SCANCODE_NONUSHASH, ScanKey::Backslash},
    {SDL_SCANCODE_Z, ScanKey::Z}, {SDL_SCANCODE_X, ScanKey::X},
    {SDL_SCANCODE_C, ScanKey::C}, {SDL_SCANCODE_V, ScanKey::V},
    {SDL_SCANCODE_B, ScanKey::B}, {SDL_SCANCODE_N, ScanKey::N},
    {SDL_SCANCODE_M, ScanKey::M}, {SDL_SCANCODE_COMMA, ScanKey::Comma},
    {SDL_SCANCODE_PERIOD, ScanKey::Period}, {SDL_SCANCODE_SLASH, ScanKey::Slash},
    {SDL_SCANCODE_RSHIFT, ScanKey::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, ScanKey::KeypadMultiply},
    {SDL_SCANCODE_LALT, ScanKey::LeftAlt}, {SDL_SCANCODE_SPACE, ScanKey::Space},
    {SDL_SCANCODE_CAPSLOCK, ScanKey::CapsLock}, {SDL_SCANCODE_F1, ScanKey::F1},
    {SDL_SCANCODE_F2, ScanKey::F2}, {SDL_SCANCODE_F3, ScanKey::F3},
    {SDL_SCANCODE_F4, ScanKey::F4}, {SDL_SCANCODE_F5, ScanKey::F5},
    {SDL_SCANCODE_F6, ScanKey::F6}, {SDL_SCANCODE_F7, ScanKey::F7},
    {SDL_SCANCODE_F8, ScanKey::F8}, {SDL_SCANCODE_F9, ScanKey::F9},
    {SDL_SCANCODE_F10, ScanKey::F10}, {SDL_SCANCODE_NUMLOCKCLEAR, ScanKey::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, ScanKey::ScrollLock}, {SDL_SCANCODE_KP_7, ScanKey::Keypad7},
    {SDL_SCANCODE_KP_8, ScanKey::Keypad8}, {SDL_SCANCODE_KP_9, ScanKey::Keypad9},
    {SDL_SCANCODE_KP_MINUS, ScanKey::KeypadMinus}, {SDL_SCANCODE_KP_4, ScanKey::Keypad4},
    {SDL_SCANCODE_KP_5, ScanKey::Keypad5}, {SDL_SCANCODE_KP_6, ScanKey::Keypad6},
    {SDL_SCANCODE_KP_PLUS, ScanKey::KeypadPlus}, {SDL_SCANCODE_KP_1, ScanKey::Keypad1},
    {SDL_SCANCODE_KP_2, ScanKey::Keypad2}, {SDL_SCANCODE_KP_3, ScanKey::Keypad3},
    {SDL_SCANCODE_KP_0, ScanKey::Keypad0}, {SDL_SCANCODE_KP_PERIOD, ScanKey::KeypadPeriod},
    {SDL_SCANCODE_F11, ScanKey::F11}, {SDL_SCANCODE_F12, ScanKey::F12},
    {SDL_SCANCODE_KP_ENTER, ScanKey::KeypadEnter}, {SDL_SCANCODE_RCTRL, ScanKey::RightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, ScanKey::KeypadDivide}, {SDL_SCANCODE_RALT, ScanKey::RightAlt},
    {SDL_SCANCODE_HOME, ScanKey::Home}, {SDL_SCANCODE_UP, ScanKey::Up},
    {SDL_SCANCODE_PAGEUP, ScanKey::PageUp}, {SDL_SCANCODE_LEFT, ScanKey::Left},
    {SDL_SCANCODE_RIGHT, ScanKey::Right}, {SDL_SCANCODE_END, ScanKey::End},
    {SDL_SCANCODE_DOWN, ScanKey::Down}, {SDL_SCANCODE_PAGEDOWN, ScanKey::PageDown},
    {SDL_SCANCODE_INSERT, ScanKey::Insert}, {SDL_SCANCODE_DELETE, ScanKey::Delete},
};

}  // namespace

// A key without an entry, such as Print Screen, Pause or the Windows key, gives nullopt, so
// callers must test the result before using it. To support another key, add its pair to the table;
// nothing here needs to change.
std::optional<ScanKey> ScanKeyForSdl(SDL_Scancode scancode) {
  // The search is linear and the table's order has no meaning as long as no scancode is repeated:
  // of two entries for one scancode, the first would win.
  for (auto [sdl, key] : kKeys) {
    if (sdl == scancode) return key;
  }
  // Reached for SDL_SCANCODE_UNKNOWN too, as the table does not list it.
  return std::nullopt;
}

}  // namespace pc
