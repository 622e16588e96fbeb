// The keyboard and its controller: host key presses and releases become
// set-1 scan code bytes, delivered one at a time through port 60h and
// IRQ 1. Port 61h (system control) acknowledges a byte with a pulse of bit
// 7 and gates the speaker with bits 0 and 1; port 64h reports whether the
// output buffer holds a byte. The keyboard repeats a held key itself at the
// PC typematic rate, in machine time.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/bios/pit.h"
#include "platform/bios/scan_key.h"
#include "platform/machine/machine.h"

namespace pc {

inline constexpr Nanos kTypematicDelay = 500 * kMillisecond;
inline constexpr Nanos kTypematicPeriod = kSecond * 10 / 109;  // 10.9 per second

// The host side's way in: safe to call from any thread. Events enter the
// machine at its next delivery point, in the order they were made, stamped
// with the machine time of the call.
class KeyboardInput {
 public:
  virtual ~KeyboardInput() = default;
  virtual void Press(ScanKey key) = 0;
  virtual void Release(ScanKey key) = 0;
  // Releases every key held down (the window lost the focus).
  virtual void ReleaseAll() = 0;
};

class KeyboardController final : public PortDevice,
                                 public TimedDevice,
                                 public KeyboardInput {
 public:
  KeyboardController(Machine& machine, Pit& pit);
  ~KeyboardController() override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  Nanos NextEvent(Nanos now) override;
  void Advance(Nanos now) override;

  void Press(ScanKey key) override;
  void Release(ScanKey key) override;
  void ReleaseAll() override;

 private:
  enum class Action { kPress, kRelease, kReleaseAll };
  struct HostEvent {
    Nanos time;
    Action action;
    ScanKey key;
  };
  // The keyboard's own buffer holds this many bytes; further bytes are lost
  // (the keyboard would answer with an overrun code).
  static constexpr size_t kKeyboardBufferBytes = 16;

  void Post(Action action, ScanKey key);
  void NoteInboxFront();
  std::optional<HostEvent> TakeHostEvent(Nanos now);
  void ApplyEvent(const HostEvent& event);
  void PressKey(ScanKey key, Nanos time);
  void ReleaseKey(ScanKey key);
  void QueueBytes(ScanKey key, bool released);
  void LoadNextByte();
  void WriteSystemControl(uint8_t value);

  Machine& machine_;
  Pit& pit_;

  std::mutex mutex_;  // guards inbox_
  std::deque<HostEvent> inbox_;
  // The time of the first event in the inbox, kNever while it is empty: the
  // program's thread looks here at every delivery point and takes the lock
  // only when an event may be due.
  std::atomic<Nanos> inbox_front_time_{kNever};

  // Program-thread state.
  std::vector<ScanKey> held_;
  std::optional<ScanKey> repeating_;  // the last key pressed, while held
  Nanos next_repeat_ = kNever;
  std::deque<uint8_t> pending_bytes_;
  uint8_t output_ = 0;
  bool output_full_ = false;   // port 64h bit 0
  bool awaiting_ack_ = false;  // a byte was sent and not yet acknowledged
  uint8_t system_control_ = 0;
};

}  // namespace pc
