// Headless input: a script of key presses and releases, mouse moves and
// buttons and a stop request at given machine times. One event per line:
//
//   <ms> down <KEY>          <ms> up <KEY>          <ms> tap <KEY>
//   <ms> type <text>         <ms> mouse <dx> <dy>   <ms> button <left|right> <down|up>
//   <ms> quit
//
// Blank lines and lines starting with '#' are skipped. A tap holds the key
// for kTapHold; `type` taps one key per character every kTypeStep, with
// Shift held for the shifted characters of the US layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/bios/keyboard_controller.h"
#include "platform/bios/scan_key.h"
#include "platform/machine/machine.h"

namespace pc {

class Mouse;

inline constexpr Nanos kTapHold = 50 * kMillisecond;
inline constexpr Nanos kTypeStep = 100 * kMillisecond;

struct ScriptEvent {
  struct Key {
    ScanKey key;
    bool down;
  };
  struct MouseMove {
    int dx, dy;
  };
  struct MouseButton {
    uint8_t button;  // Mouse::kLeftButton or kRightButton
    bool down;
  };
  struct Quit {};
  Nanos time = 0;
  std::variant<Key, MouseMove, MouseButton, Quit> what;
};

struct ParsedScript {
  std::vector<ScriptEvent> events;  // in time order
  std::string error;                // "line N: ..." when the script is wrong
};

ParsedScript ParseInputScript(const std::string& text);

// An input script file is read only when it is a regular file of at most
// this size: far more than any script needs, and no device, directory or
// endless stream is read into memory.
inline constexpr size_t kMaxScriptFileBytes = size_t{1} << 20;

// The text of a script file; on failure empty, with `error` saying why.
std::string ReadScriptFile(const std::string& path, std::string& error);

// Plays a script into the machine: a timed device, so that a waiting
// program wakes at the script's events.
class InputScript final : public TimedDevice {
 public:
  InputScript(Machine& machine, KeyboardInput& keyboard, Mouse* mouse,
              std::vector<ScriptEvent> events);
  ~InputScript() override;

  Nanos NextEvent(Nanos now) override;
  void Advance(Nanos now) override;

 private:
  void Play(const ScriptEvent& event);

  Machine& machine_;
  KeyboardInput& keyboard_;
  Mouse* mouse_;
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  uint8_t buttons_ = 0;
};

}  // namespace pc
