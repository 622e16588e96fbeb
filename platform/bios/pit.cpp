#include "platform/bios/pit.h"

namespace pc {
namespace {

constexpr uint8_t kGateBit = 0x01;
constexpr uint8_t kSpeakerDataBit = 0x02;

Nanos PitClocksToNanos(__int128 clocks) {
  return Nanos(clocks * kSecond / kPitHz);
}

}  // namespace

Pit::Pit(Machine& machine) : machine_(machine) {
  machine_.AttachPorts(0x40, 0x43, this);
  machine_.AttachTimed(this);
  channels_[0].start = machine_.Now();
}

Pit::~Pit() { machine_.DetachTimed(this); }

Nanos Pit::TickTime(int64_t n) const {
  const Channel& c = channels_[0];
  TickMemo& m = tick_memo_;
  if (m.n != n || m.start != c.start || m.reload != c.reload)
    m = {n, c.start, c.reload, c.start + PitClocksToNanos(__int128(n) * c.reload)};
  return m.time;
}

Nanos Pit::NextEvent(Nanos) {
  if (!channels_[0].counting) return kNever;
  return TickTime(ticks_done_ + 1);
}

// Ticks missed while the program did not reach a delivery point merge into
// one request, as they do on a PC whose interrupts were held off.
void Pit::Advance(Nanos now) {
  if (!channels_[0].counting || now < TickTime(ticks_done_ + 1)) return;
  const Channel& c = channels_[0];
  // The last tick due: the estimate is corrected for the rounding of
  // TickTime, which the events follow.
  ticks_done_ = int64_t(__int128(now - c.start) * kPitHz / kSecond / c.reload);
  while (TickTime(ticks_done_ + 1) <= now) ++ticks_done_;
  while (TickTime(ticks_done_) > now) --ticks_done_;
  machine_.RaiseIrq(0);
}

uint8_t Pit::In(uint16_t port) {
  if (port == 0x43) return 0xFF;
  return ReadCount(port - 0x40);
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    WriteControl(value);
  } else {
    WriteCount(port - 0x40, value);
  }
}

void Pit::WriteControl(uint8_t value) {
  int index = value >> 6;
  if (index == 3) return;  // read-back command: not used by DOS programs
  Channel& c = channels_[index];
  uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // counter latch
    c.latch = CurrentCount(c);
    c.latched = true;
    c.read_high_next = false;
    return;
  }
  c.access = access;
  c.mode = (value >> 1) & 7;
  if (c.mode > 5) c.mode -= 4;  // modes 6 and 7 are 2 and 3
  c.high_byte_next = false;
  c.read_high_next = false;
  // A new control word stops the counter until its count is written.
  c.counting = false;
}

void Pit::WriteCount(int index, uint8_t value) {
  Channel& c = channels_[index];
  switch (c.access) {
    case 1:
      LoadCount(index, value);
      break;
    case 2:
      LoadCount(index, uint32_t{value} << 8);
      break;
    default:  // low byte, then high byte
      if (!c.high_byte_next) {
        c.partial = value;
        c.high_byte_next = true;
        return;
      }
      c.high_byte_next = false;
      LoadCount(index, c.partial | (uint32_t{value} << 8));
  }
}

void Pit::LoadCount(int index, uint32_t count) {
  Channel& c = channels_[index];
  c.reload = count == 0 ? 0x10000 : count;
  c.counting = true;
  c.start = machine_.Now();
  if (index == 0) ticks_done_ = 0;
  if (index == 2) ReportSpeaker();
}

uint16_t Pit::CurrentCount(const Channel& c) const {
  if (!c.counting) return uint16_t(c.reload);
  int64_t elapsed = int64_t(__int128(machine_.Now() - c.start) * kPitHz / kSecond);
  return uint16_t(c.reload - uint32_t(elapsed % c.reload));
}

uint8_t Pit::ReadCount(int index) {
  Channel& c = channels_[index];
  uint16_t value = c.latched ? c.latch : CurrentCount(c);
  bool high = c.access == 2 || (c.access == 3 && c.read_high_next);
  if (c.access == 3) c.read_high_next = !c.read_high_next;
  if (c.latched && (c.access != 3 || !c.read_high_next)) c.latched = false;
  return high ? uint8_t(value >> 8) : uint8_t(value & 0xFF);
}

void Pit::SetSpeakerGate(uint8_t port61_bits) {
  gate_bits_ = port61_bits & (kGateBit | kSpeakerDataBit);
  ReportSpeaker();
}

// The speaker sounds channel 2's square wave while the gate and the data
// enable are both set and the channel runs in mode 3 with a count.
void Pit::ReportSpeaker() {
  const Channel& c = channels_[2];
  SpeakerChange now_state;
  now_state.on = gate_bits_ == (kGateBit | kSpeakerDataBit) && c.counting &&
                 c.mode == 3;
  now_state.frequency = now_state.on ? double(kPitHz) / c.reload : 0;
  if (now_state.on == reported_.on && now_state.frequency == reported_.frequency) {
    return;
  }
  now_state.time = machine_.Now();
  reported_ = now_state;
  if (sink_) sink_->OnSpeaker(now_state);
}

}  // namespace pc
