// The programmable interval timer (8253/8254) at ports 40h-43h: channel 0
// paces the system tick (IRQ 0) at exact machine times, channel 2 makes the
// speaker's square wave, gated by the system control port 61h.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

inline constexpr int64_t kPitHz = 1'193'182;

// What the speaker does from a machine time on: a square wave of
// `frequency` Hz while `on`, silence otherwise.
struct SpeakerChange {
  Nanos time = 0;
  double frequency = 0;
  bool on = false;
  friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
};

// Receives every change of the speaker's (frequency, on/off), in machine
// time order, on the program's thread.
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void OnSpeaker(const SpeakerChange& change) = 0;
};

class Pit final : public PortDevice, public TimedDevice {
 public:
  explicit Pit(Machine& machine);
  ~Pit() override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  Nanos NextEvent(Nanos now) override;
  void Advance(Nanos now) override;

  // Port 61h bits 0 (channel 2 gate) and 1 (speaker data enable).
  void SetSpeakerGate(uint8_t port61_bits);
  void SetSpeakerSink(SpeakerSink* sink) { sink_ = sink; }

  // Machine time of the channel 0 tick number `n` counted from the last
  // reload (the first tick is n = 1).
  Nanos TickTime(int64_t n) const;

 private:
  struct Channel {
    uint32_t reload = 0x10000;  // a count of 0 means 65536
    uint8_t mode = 3;
    uint8_t access = 3;         // 1 low byte, 2 high byte, 3 low then high
    bool high_byte_next = false;
    uint16_t partial = 0;       // low byte waiting for its high byte
    bool counting = true;
    Nanos start = 0;
    uint16_t latch = 0;
    bool latched = false;
    bool read_high_next = false;
  };

  void WriteControl(uint8_t value);
  void WriteCount(int index, uint8_t value);
  void LoadCount(int index, uint32_t count);
  uint8_t ReadCount(int index);
  uint16_t CurrentCount(const Channel& channel) const;
  void ReportSpeaker();

  Machine& machine_;
  Channel channels_[3];
  int64_t ticks_done_ = 0;  // channel 0 ticks since its last reload
  // The last tick time worked out: every delivery point asks for the next
  // tick's time, which changes only when a tick passes or channel 0 is
  // loaded again.
  struct TickMemo {
    int64_t n = -1;
    Nanos start = 0;
    uint32_t reload = 0;
    Nanos time = 0;
  };
  mutable TickMemo tick_memo_;
  uint8_t gate_bits_ = 0;
  SpeakerSink* sink_ = nullptr;
  SpeakerChange reported_;
};

}  // namespace pc
